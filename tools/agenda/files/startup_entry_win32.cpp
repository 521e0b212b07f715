// demarrage on Windows: the shortcut "Rappelette.lnk" in the user's Startup folder, as the
// installer makes it: ravelot.exe, started in the agenda's folder (the program reads its files
// from the current folder).

#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>

#include "files/autostart.h"
#include "files/file_io.h"

namespace agenda {

namespace {

// COM for the length of one call; the editor makes a single one.
class Com {
public:
    // S_FALSE, the answer when COM is already initialized on this thread in the same mode, is a
    // success too and needs its own CoUninitialize. A failure, such as a thread already in another
    // mode, must not be balanced by one.
    Com() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~Com() {
        if (ok_) ::CoUninitialize();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

private:
    bool ok_;
};

// Owns one COM reference and releases it at the end of the scope. Copying is deleted because two
// owners would release the same reference twice.
template <class T>
class Ref {
public:
    Ref() = default;
    ~Ref() {
        if (p_ != nullptr) p_->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    // For the call that fills the pointer, once per Ref: a second fill would overwrite the first
    // reference without releasing it.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// `what` is a French participle, with its complement if need be, that completes the sentence. The
// code takes at most 11 characters with its terminator, as in 0x80070005, so 16 are enough.
std::string failed(const std::string& what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    return std::string("le raccourci de démarrage n'a pas pu être ") + what + " (erreur " + code +
           ")";
}

}  // namespace

std::optional<std::filesystem::path> StartupEntry::place(std::string& why) {
    PWSTR folder = nullptr;
    // KF_FLAG_CREATE makes the folder if it is absent. The returned string is the caller's to
    // free, on failure too; CoTaskMemFree accepts null.
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &folder);
    if (FAILED(hr) || folder == nullptr) {
        ::CoTaskMemFree(folder);
        why = "Windows ne donne pas le dossier Démarrage de la session";
        return std::nullopt;
    }
    // The path copies the string, which can therefore be freed right after.
    std::filesystem::path p = std::filesystem::path(folder) / L"Rappelette.lnk";
    ::CoTaskMemFree(folder);
    return p;
}

std::optional<std::string> StartupEntry::folder(const std::filesystem::path& entry) {
    // Declared before the two Refs so that it is destroyed after them: the interfaces must be
    // released before CoUninitialize. write() keeps the same order.
    Com com;
    Ref<IShellLinkW> link;
    Ref<IPersistFile> file;
    // The order of the tests matters: `link` and `file` are null until the step before has
    // succeeded, and || stops at the first failure.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.out()))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()))) ||
        FAILED(file->Load(entry.c_str(), STGM_READ))) {
        return std::nullopt;
    }
    wchar_t dir[MAX_PATH + 1] = {};
    // A shortcut without a working directory is answered like one that cannot be read.
    if (FAILED(link->GetWorkingDirectory(dir, MAX_PATH)) || dir[0] == L'\0') return std::nullopt;
    return path_text(std::filesystem::path(dir));
}

std::string StartupEntry::write(const std::filesystem::path& entry,
                                const std::filesystem::path& program, const std::string& folder) {
    Com com;
    Ref<IShellLinkW> link;
    Ref<IPersistFile> file;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(link.out()));
    if (FAILED(hr)) return failed("préparé", hr);
    const std::wstring dir = path_from_utf8(folder).wstring();
    link->SetPath(program.c_str());
    // This is the value folder() reads back from the shortcut.
    link->SetWorkingDirectory(dir.c_str());
    link->SetIconLocation(program.c_str(), 0);
    link->SetDescription(L"Les \u00E9v\u00E8nements du jour");
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()));
    if (FAILED(hr)) return failed("préparé", hr);
    // Saved beside it, then put in its place: a shortcut is never half written.
    std::filesystem::path partial = entry;
    // For the entry that place() gives, this is "Rappelette.lnk.nouveau" in the same folder, so
    // the move below stays on one volume.
    partial += L".nouveau";
    hr = file->Save(partial.c_str(), TRUE);
    if (FAILED(hr)) return failed("écrit dans " + path_text(entry.parent_path()), hr);
    if (!::MoveFileExW(partial.c_str(), entry.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(partial.c_str());
        return failed("mis en place", HRESULT_FROM_WIN32(::GetLastError()));
    }
    return {};
}

const char* StartupEntry::kind() { return "le raccourci de démarrage"; }

}  // namespace agenda
