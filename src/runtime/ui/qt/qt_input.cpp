/*
 * Translates Qt's mouse buttons and keys into the program's numeric codes. A base code is found
 * first, then the modifiers are added to it, so one integer says both; with no base code the
 * answer is 0 and the modifiers are dropped.
 */
#include "runtime/ui/qt/qt_input.h"

#include "runtime/ui/window_layer.h"

namespace rt::ui::qt {

namespace {

int modifier_codes(Qt::KeyboardModifiers m) {
    int code = 0;
    if (m & Qt::ShiftModifier) code += kShift;
    if (m & Qt::ControlModifier) code += kCtrl;
    if (m & Qt::AltModifier) code += kAlt;
    return code;
}

int virtual_key(int k) {
    // Qt gives a letter key the same code with or without Shift, so both "a" and "A" come out as
    // 65.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kKeyF1 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        // Both become plain Tab here; the caller adds the Shift that tells them apart.
        case Qt::Key_Backtab:
            return kKeyTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kKeyEnter;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_Escape:
            return kKeyEscape;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

}  // namespace

int mouse_key_code(Qt::MouseButton button, bool double_click, Qt::KeyboardModifiers modifiers) {
    int code = 0;
    switch (button) {
        case Qt::LeftButton:
            code = double_click ? kLeftDoubleClick : kLeftClick;
            break;
        case Qt::RightButton:
            code = double_click ? kRightDoubleClick : kRightClick;
            break;
        case Qt::MiddleButton:
            code = double_click ? kCentreDoubleClick : kCentreClick;
            break;
        default:
            return 0;
    }
    // Adding works because the base codes stay below 256, the smallest modifier.
    return code + modifier_codes(modifiers);
}

int keyboard_key_code(int qt_key, Qt::KeyboardModifiers modifiers) {
    const int vk = virtual_key(qt_key);
    // Returns before the modifiers are added: Ctrl pressed alone gives 0, not 512.
    if (vk == 0) return 0;
    // Backtab is Shift+Tab whatever the modifiers say.
    if (qt_key == Qt::Key_Backtab) modifiers |= Qt::ShiftModifier;
    // Ctrl+Shift+Delete is 46 + 512 + 256 = 814. For Backtab, Shift was set as a flag and not
    // added as a number, so it counts once even when Qt reports it too.
    return vk + modifier_codes(modifiers);
}

}  // namespace rt::ui::qt
