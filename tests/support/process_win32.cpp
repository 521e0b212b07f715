// The Windows part of ChildProcess (tests/support is one library that every test program links).
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <set>

#include "support/process.h"

namespace testsupport {

namespace {

// Our texts come from path::string(), so path makes them wide again the same way.
std::wstring wide(const std::string& s) { return std::filesystem::path(s).wstring(); }
std::string narrow(const std::wstring& s) { return std::filesystem::path(s).string(); }

// Windows compares variable names without regard to case.
std::wstring upper(std::wstring s) {
    // Folds the ASCII letters only; accented letters keep their case and compare as they are.
    for (auto& c : s) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return s;
}

// Quoted the way the C runtime's command-line split reads it back: backslashes count only
// before a quote, and a quote in the text is escaped.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is held back until the next character is known. Before a quote it
        // is doubled, with one more to escape the quote: a\"b has one backslash and gets 1 * 2 + 1
        // = 3. Before any other character it is written as it was.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// Each "NAME=value" of this process's block; names like "=C:" (a drive's folder) included.
std::vector<std::wstring> environment_entries() {
    std::vector<std::wstring> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    // The entries lie one after another, each closed by a null, and an empty one ends the block;
    // the step of size + 1 goes over the null.
    for (const wchar_t* p = block; *p != L'\0';) {
        std::wstring e(p);
        p += e.size() + 1;
        entries.push_back(std::move(e));
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

// The search starts at 1 so that a leading '=' stays part of the name: "=C:=C:\x" gives "=C:". An
// entry without a later '=' comes back whole, which this_environment tells by its length.
std::wstring name_of(const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); }

// The handle is marked so that a child can inherit it, and full sharing lets others open, write or
// delete the file meanwhile. Gives INVALID_HANDLE_VALUE on failure.
HANDLE inheritable(const std::wstring& file, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::map<std::string, std::string> this_environment() {
    std::map<std::string, std::string> vars;
    for (const auto& e : environment_entries()) {
        const std::wstring name = name_of(e);
        if (name.size() < e.size()) vars[narrow(name)] = narrow(e.substr(name.size() + 1));
    }
    return vars;
}

bool ChildProcess::spawn(const std::vector<std::string>& argv, const ChildOptions& options) {
    std::wstring line;
    // The program's path is quoted too: CreateProcessW gets no separate program name below and
    // takes it from the start of this line.
    for (const auto& a : argv) line += quoted(wide(a)) + L" ";

    std::wstring env_block;
    DWORD flags = 0;
    if (!options.env.empty()) {
        std::set<std::wstring> changed;
        // Every variable named in the options is first dropped from the copy, whatever its case,
        // so "PATH" also replaces "Path". Those with a value are then added again, and an empty
        // value leaves the variable out.
        for (const auto& [name, value] : options.env) changed.insert(upper(wide(name)));
        for (const auto& e : environment_entries()) {
            // The null is appended as a character; as a string literal it would count as empty and
            // the entries would run together.
            if (changed.count(upper(name_of(e))) == 0) env_block += e + L'\0';
        }
        for (const auto& [name, value] : options.env) {
            if (!value.empty()) env_block += wide(name) + L"=" + wide(value) + L'\0';
        }
        // A further null ends the block, and the flag tells CreateProcessW that the block is wide
        // text.
        env_block += L'\0';
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    const std::wstring folder = options.working_dir.wstring();

    STARTUPINFOW si{};
    si.cb = sizeof si;
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    const bool capture = !out_.empty();
    if (capture) {
        in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
        out = inheritable(out_.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
        err = inheritable(err_.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = err;
    }
    PROCESS_INFORMATION pi{};
    // If any of the three files could not be opened, the && keeps the program from being started.
    // CreateProcessW may write into its command line, hence the modifiable buffer.
    const bool ok = (!capture || (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                                  err != INVALID_HANDLE_VALUE)) &&
                    CreateProcessW(nullptr, line.data(), nullptr, nullptr, capture ? TRUE : FALSE,
                                   flags, env_block.empty() ? nullptr : env_block.data(),
                                   folder.empty() ? nullptr : folder.c_str(), &si, &pi) != 0;
    // Closed whether or not the start worked: the child has its own inherited copies, and ours
    // would keep the files open in this process.
    for (HANDLE h : {in, out, err}) {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    if (!ok) return false;
    // The process handle alone is kept, for the wait and the exit code; release() closes it.
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
}

bool ChildProcess::reap_if_ended() {
    const DWORD w = WaitForSingleObject(static_cast<HANDLE>(process_), 0);
    // Every result but a timeout counts as ended, a failed wait included, so that wait_exit does
    // not keep polling a handle that cannot be waited on.
    if (w == WAIT_TIMEOUT) return false;
    DWORD code = 0;
    if (w == WAIT_OBJECT_0 && GetExitCodeProcess(static_cast<HANDLE>(process_), &code)) {
        exit_code_ = code;
    }
    return true;
}

// The 9 becomes the process's exit code, but exit_code() gives nothing once killed_ is set, so
// callers do not see it.
void ChildProcess::terminate() { TerminateProcess(static_cast<HANDLE>(process_), 9); }

void ChildProcess::release() {
    // The handle is null when no start succeeded.
    if (process_ != nullptr) CloseHandle(static_cast<HANDLE>(process_));
    process_ = nullptr;
}

std::optional<int> ChildProcess::exit_code() const {
    if (!ended_ || killed_) return std::nullopt;
    return static_cast<int>(exit_code_);
}

int ChildProcess::signal() const { return 0; }

}  // namespace testsupport

#endif
