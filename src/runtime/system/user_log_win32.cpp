#include <cstdlib>
#include <string>

#include "runtime/system/user_log.h"

namespace rt::system {

std::filesystem::path user_log_path() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0') return {};
    const std::filesystem::path base(local);
    if (!base.is_absolute()) return {};
    return base / L"Rappelette" / L"ravelot.log";
}

void note_crashes(std::string_view) {
    // A crash ends in the system's own report there.
}

bool send_desktop_notification(std::string_view, std::string_view) {
    // Windows always gives the program its dialogs: there is nothing to tell without them.
    return false;
}

}  // namespace rt::system
