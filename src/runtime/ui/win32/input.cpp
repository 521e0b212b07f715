/*
 * Turns keyboard and mouse messages into integer codes that include the modifiers held, with 0 for
 * a message that is no key or button press. Keys are translated without memory, while the click
 * tracker keeps the button, time and place of the last single press to recognise a double click
 * itself when the system sends none.
 */
#include "runtime/ui/win32/input.h"

#include <algorithm>
#include <cstdlib>

namespace rt::ui::win32 {

Modifiers current_modifiers() {
    Modifiers m;
    // The high bit means held down; the low bit is only the toggle state.
    m.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    m.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    m.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    return m;
}

int key_code_of(const MSG& m, Modifiers mods) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return 0;
    const int vk = static_cast<int>(m.wParam) & 0xFF;
    // A modifier pressed alone is no key of its own.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return 0;
    return vk + mods.code();
}

int ClickTracker::code_of(const MSG& m, POINT at, Modifiers mods) {
    int button = 0;
    bool doubled = false;
    switch (m.message) {
        case WM_LBUTTONDBLCLK:
            doubled = true;
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            button = kLeftClick;
            break;
        case WM_RBUTTONDBLCLK:
            doubled = true;
            [[fallthrough]];
        case WM_RBUTTONDOWN:
            button = kRightClick;
            break;
        case WM_MBUTTONDBLCLK:
            doubled = true;
            [[fallthrough]];
        case WM_MBUTTONDOWN:
            button = kCentreClick;
            break;
        default:
            return 0;
    }
    const auto now = static_cast<DWORD>(GetMessageTime());
    // The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms. Half the system's double-click rectangle is allowed on either side of the
    // first press.
    if (!doubled && button == last_button_ &&
        now - last_time_ <= static_cast<DWORD>(GetDoubleClickTime()) &&
        std::abs(at.x - last_at_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(at.y - last_at_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
        doubled = true;
    }
    if (doubled) {
        last_button_ = 0;  // a third press starts a new click
    } else {
        last_button_ = button;
        last_time_ = now;
        last_at_ = at;
    }
    // Shift, Ctrl and Alt as the mouse message saw them.
    Modifiers held = mods;
    // Mouse messages carry Shift and Ctrl but not Alt, which therefore keeps the value from the
    // caller.
    held.shift = (m.wParam & MK_SHIFT) != 0;
    held.ctrl = (m.wParam & MK_CONTROL) != 0;
    return button + (doubled ? 4 : 0) + held.code();
}

}  // namespace rt::ui::win32
