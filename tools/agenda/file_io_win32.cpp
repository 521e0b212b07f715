/*
 * Puts a finished temporary file in its target's place, flushing its data to disk before the
 * rename so that the target's name never leads to unwritten contents. Failures come back as a
 * French sentence, success as an empty string.
 */
#include <windows.h>

#include "file_io.h"

namespace agenda {

std::string flush_and_replace(const std::filesystem::path& temporary,
                              const std::filesystem::path& target) {
    HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return "« " + path_text(temporary) + " » ne s'ouvre pas (erreur " +
               std::to_string(GetLastError()) + ")";
    }
    BOOL flushed = FlushFileBuffers(h);
    // Opened with no sharing, the file could not be renamed while this handle lives.
    CloseHandle(h);
    if (!flushed) return "« " + path_text(temporary) + " » ne se vide pas sur le disque";
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return "« " + path_text(target) + " » ne peut pas être remplacé (erreur " +
               std::to_string(GetLastError()) + " ; est-il ouvert dans un autre programme ?)";
    }
    return {};
}

}  // namespace agenda
