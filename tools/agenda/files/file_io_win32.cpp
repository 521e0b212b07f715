/*
 * Turns Win32 results into French reasons for the two platform functions. Replacing a file flushes
 * the temporary first and then moves it over the target; testing access really opens the file, or
 * makes a short-lived one in the folder, because the outcome of the attempt is the answer. Both
 * read GetLastError() before another call can change it.
 */
#include <windows.h>

#include "file_io.h"

namespace agenda {

namespace {

// The common reasons, in French: the system's own texts come in the language of the system,
// and the editor speaks French whatever it is.
std::string windows_error_text(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "le fichier ou son dossier n'existe pas";
        case ERROR_INVALID_DRIVE:
            return "ce lecteur n'existe pas";
        case ERROR_ACCESS_DENIED:
            // Windows gives this one code for several causes, so the phrase lists them instead of
            // choosing.
            return "accès refusé (fichier en lecture seule, dossier protégé, ou fichier ouvert "
                   "dans un autre programme)";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "le fichier est ouvert dans un autre programme";
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return "le disque est plein";
        case ERROR_WRITE_PROTECT:
            return "le disque est protégé en écriture";
        case ERROR_NOT_READY:
            return "le lecteur n'est pas prêt";
        case ERROR_NOT_SAME_DEVICE:
            return "le dossier est sur un autre disque";
        case ERROR_INVALID_NAME:
            return "nom de fichier incorrect";
        case ERROR_FILENAME_EXCED_RANGE:
            return "le nom est trop long";
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return "le chemin réseau est introuvable";
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
            return "erreur de lecture ou d'écriture sur le disque";
        default:
            return "erreur système " + std::to_string(error);
    }
}

}  // namespace

std::string flush_and_replace(const std::filesystem::path& temporary,
                              const std::filesystem::path& target) {
    const std::string name = "« " + path_text(target) + " »";
    // FlushFileBuffers needs a handle with write access. The share mode of 0 makes this open fail
    // while another handle still has the temporary open for reading or writing, so its writer must
    // close it first.
    HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return name + " ne peut pas être écrit : " + windows_error_text(GetLastError());
    }
    const BOOL flushed = FlushFileBuffers(h);
    // Read before CloseHandle, which may set an error of its own.
    const DWORD flush_error = flushed ? 0 : GetLastError();
    CloseHandle(h);
    if (!flushed) {
        return name + " ne peut pas être écrit sur le disque : " + windows_error_text(flush_error);
    }
    // Without MOVEFILE_COPY_ALLOWED, a target on another volume fails instead of being copied
    // piecemeal. MOVEFILE_WRITE_THROUGH holds the return until the move is on disk.
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return name + " ne peut pas être remplacé : " + windows_error_text(GetLastError());
    }
    return {};
}

std::string access_refused(const std::filesystem::path& path, bool write, bool folder) {
    // Only these two codes count as a refusal. A missing file or a sharing violation gives an
    // empty string, the answer for a reason that cannot be told.
    const auto refused = [](DWORD error) -> std::string {
        switch (error) {
            case ERROR_ACCESS_DENIED:
                return "permission refusée";
            case ERROR_WRITE_PROTECT:
                return "le support est protégé en écriture";
            default:
                return {};
        }
    };
    if (folder) {
        if (!write) return {};
        // Whether a file can be made there: one of our own name, removed as it closes.
        std::filesystem::path probe = path;
        probe /= L".rappelette-essai-" + std::to_wstring(GetCurrentProcessId());
        // The process number keeps two running editors from using the same name. CREATE_NEW fails
        // rather than open a file that is already there, so the delete on close can only remove a
        // file made here.
        HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE) return refused(GetLastError());
        CloseHandle(h);
        return {};
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Tested before the open, which would only report access denied. INVALID_FILE_ATTRIBUTES has
    // all its bits set, read-only included, so without that comparison a missing file would be
    // called read-only.
    if (write && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return "il est en lecture seule";
    }
    // Sharing everything, so that another program's open gives no refusal of its own.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return refused(GetLastError());
    CloseHandle(h);
    return {};
}

}  // namespace agenda
