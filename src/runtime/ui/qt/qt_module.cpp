// The entry points of the desktop screen module. Only these are exported from rappelette-qt.so
// (qt_module.map); every other symbol of the module stays its own. No exception leaves them.

#include "runtime/ui/qt/qt_module.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/ui/qt/qt_screen.h"

extern "C" {

const char* rappelette_qt_interface() { return RAPPELETTE_QT_INTERFACE; }

int rappelette_qt_display_available(char* why, std::size_t why_size) {
    std::string reason;
    bool ok = false;
    try {
        ok = rt::ui::qt::display_available(&reason);
    } catch (...) {
        reason = "the display could not be asked";
    }
    if (!ok && why != nullptr && why_size > 0) {
        const std::size_t n = std::min(reason.size(), why_size - 1);
        std::memcpy(why, reason.data(), n);
        why[n] = '\0';
    }
    return ok ? 1 : 0;
}

rt::ui::WindowLayer* rappelette_qt_make_window_layer() {
    try {
        return rt::ui::qt::make_window_layer().release();
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
