#pragma once
// Keys and mouse buttons as the program's key codes: a mouse button 1 to 7, a key its virtual-key
// code; Shift adds 256, Ctrl 512, Alt 1024. Pure functions, so tests need no screen.

#include <Qt>

namespace rt::ui::qt {

// 0 when the button has no code (back, forward ...).
int mouse_key_code(Qt::MouseButton button, bool double_click, Qt::KeyboardModifiers modifiers);

// 0 when the key has no virtual-key code, or is a modifier on its own.
int keyboard_key_code(int qt_key, Qt::KeyboardModifiers modifiers);

}  // namespace rt::ui::qt
