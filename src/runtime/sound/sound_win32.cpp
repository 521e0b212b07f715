// windows.h brings mmsystem.h (PlaySoundW) along.
#include <windows.h>

#include <string>

#include "runtime/sound/sound.h"
#include "runtime/sound/sound_queue.h"
#include "runtime/system/program_start.h"

namespace rt::sound {

namespace {

// Standard error when the program has one (a console, or a test that reads it), and the
// debugger's log always.
void note_failure(const std::string& what) {
    const std::string line = note_line(what);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), n);
    ::OutputDebugStringW(wide.c_str());
}

// Each file to its end on the queue's thread, so that one Windows cannot play gives the next;
// then the default sound of the sound scheme, or the plain beep.
void play_first(const SoundQueue::Files& files, bool log_notes) {
    auto note = [log_notes](const std::string& what) {
        if (log_notes) note_failure(what);
    };
    for (const auto& named : files) {
        // A bare name would be looked up beside the program before the current folder: the
        // installed chime would stand in for the agenda's own file.
        std::error_code ec;
        const std::filesystem::path f = std::filesystem::absolute(named, ec);
        if (ec) continue;
        if (std::string why = why_not_a_wave_file(f); !why.empty()) {
            note("« " + shown_path(f) + " » " + why);
            continue;
        }
        if (::PlaySoundW(f.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT)) return;
        note("« " + shown_path(f) + " » n'a pas pu être joué");
    }
    if (::PlaySoundW(L"SystemDefault", nullptr, SND_ALIAS | SND_SYNC | SND_NODEFAULT)) return;
    if (!::MessageBeep(MB_OK)) note("le son par défaut de Windows n'a pas pu être joué non plus");
}

class SystemSound final : public Sound {
public:
    explicit SystemSound(SoundQueue* q) : queue_(q) {}
    void play_async(std::string_view file_name) override {
        queue_->request(files_to_try(file_name));
    }

private:
    SoundQueue* queue_;
};

}  // namespace

std::string why_not_a_wave_file(const std::filesystem::path& file) {
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return "est absent";
        return "ne peut pas être lu";
    }
    char head[12] = {};
    DWORD got = 0;
    std::string why;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        why = "n'est pas un fichier";
    } else if (!::ReadFile(h, head, sizeof head, &got, nullptr) || got != sizeof head ||
               std::string_view(head, 4) != "RIFF" || std::string_view(head + 8, 4) != "WAVE") {
        why = "n'est pas un son WAV";
    }
    ::CloseHandle(h);
    return why;
}

std::optional<std::filesystem::path> installed_chime() {
    const std::filesystem::path program = system::own_executable();
    if (program.empty()) return std::nullopt;
    return program.parent_path() / "ravelot.wav";
}

std::unique_ptr<Sound> make_system_sound(bool log_notes) {
    // Never destroyed: their threads outlive main.
    static auto* noted = new SoundQueue([](const SoundQueue::Files& f) { play_first(f, true); });
    static auto* quiet = new SoundQueue([](const SoundQueue::Files& f) { play_first(f, false); });
    return std::make_unique<SystemSound>(log_notes ? noted : quiet);
}

}  // namespace rt::sound
