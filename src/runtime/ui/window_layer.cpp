#include "runtime/ui/window_layer.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace rt::ui {

std::string event_name(int event) {
    switch (event) {
        case kNoEvent:
            return "None";
        case kAccepted:
            return "Accepted";
        case kAlertKey:
            return "AlertKey";
        case kNewSelection:
            return "NewSelection";
        case kChanged:
            return "Changed";
        case kRejected:
            return "Rejected";
        case kSelected:
            return "Selected";
        case kCloseWindow:
            return "CloseWindow";
        case kCloseDown:
            return "CloseDown";
        case kOpenWindow:
            return "OpenWindow";
        case kGainFocus:
            return "GainFocus";
        case kTimer:
            return "Timer";
        default:
            return std::to_string(event);
    }
}

void WindowLayer::halt(std::string_view message) {
    show_halt_box(message);
    // Whatever was written so far must survive the exit, which skips no flush of its own but
    // may be replaced by a hook that does not return through main.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    if (exit_hook_) exit_hook_(0);
    std::exit(0);
}

}  // namespace rt::ui
