#pragma once
// Input as our key codes: keyboard keys are virtual-key codes and mouse buttons 1 to 7, each with
// 256 for Shift, 512 for Ctrl and 1024 for Alt added.

#include <windows.h>

#include "runtime/ui/queued_window_layer.h"

namespace rt::ui::win32 {

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
    int code() const noexcept {
        return (shift ? kShift : 0) + (ctrl ? kCtrl : 0) + (alt ? kAlt : 0);
    }
};

Modifiers current_modifiers();

// The key code of a key press, 0 for any other message.
int key_code_of(const MSG& m, Modifiers mods);

// Mouse buttons pressed in the client area, a second press within the system's double-click
// time and distance counting as a double click (the dialog class may not report those itself).
class ClickTracker {
public:
    // The key code of a button press, 0 for any other message. `at` is in screen pixels.
    int code_of(const MSG& m, POINT at, Modifiers mods);

private:
    int last_button_ = 0;
    DWORD last_time_ = 0;
    POINT last_at_{};
};

}  // namespace rt::ui::win32
