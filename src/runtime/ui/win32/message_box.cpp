/*
 * Builds a dialog template in memory and runs it modally, answering with the value of the button
 * pressed. show_message_box fills a Box, box_template turns it into controls without final
 * positions, and box_proc receives the same Box through the dialog's creation parameter. While the
 * dialog initialises, lay_out measures the texts in the dialog's real font and places everything,
 * so the template's size is only provisional. Button values travel as control identifiers, offset
 * by a base that box_proc takes off again.
 */
#include "runtime/ui/win32/message_box.h"

#include <windows.h>

#include <algorithm>

#include "runtime/ui/win32/dialog_template.h"
#include "runtime/ui/win32/wide.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::win32 {

namespace {

// Button identifiers are this base plus the button's value, so value 3 becomes 1003 and comes back
// as 3. The base keeps them apart from the icon, the text, IDOK and IDCANCEL, which box_proc tells
// apart by number.
constexpr int kIconId = 10;
constexpr int kTextId = 11;
constexpr int kButtonIdBase = 1000;

// Lives on the stack of show_message_box; the dialog holds only a pointer to it, which stays valid
// because the modal call returns after the dialog has ended.
struct Box {
    MessageBoxModel model;
    std::wstring text;
    Icon icon = Icon::None;
};

// Null means no icon, and box_proc then sends nothing to the icon control, which box_template
// leaves out for Icon::None.
const wchar_t* system_icon(Icon icon) {
    switch (icon) {
        case Icon::Question:
            return IDI_QUESTION;
        case Icon::Exclamation:
            return IDI_EXCLAMATION;
        case Icon::Stop:
            return IDI_HAND;
        default:
            return nullptr;
    }
}

UINT beep_of(Icon icon) {
    switch (icon) {
        case Icon::Question:
            return MB_ICONQUESTION;
        case Icon::Exclamation:
            return MB_ICONEXCLAMATION;
        case Icon::Stop:
            return MB_ICONHAND;
        default:
            return MB_OK;
    }
}

// MapDialogRect scales by the dialog's own font, so distances given in dialog units grow with the
// user's message font.
int dialog_units_x(HWND dlg, int units) {
    RECT r{0, 0, units, 0};
    MapDialogRect(dlg, &r);
    return r.right;
}

int dialog_units_y(HWND dlg, int units) {
    RECT r{0, 0, 0, units};
    MapDialogRect(dlg, &r);
    return r.bottom;
}

// DT_CALCRECT only measures: it draws nothing and writes the needed size back into the rectangle.
// The font has to be the dialog's, since a fresh device context starts with another one and the
// sizes would not match what the controls draw.
SIZE text_extent(HWND dlg, const std::wstring& s, int max_width, UINT flags) {
    HDC dc = GetDC(dlg);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)));
    RECT r{0, 0, max_width, 0};
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, flags | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The system box's layout: icon at the top left, the text beside it, the buttons centred below.
void lay_out(HWND dlg, const Box& box) {
    const int margin = dialog_units_x(dlg, 7);
    const int gap = dialog_units_x(dlg, 4);
    const int button_h = dialog_units_y(dlg, 14);
    const int min_button_w = dialog_units_x(dlg, 50);
    const int icon_size = box.icon == Icon::None ? 0 : GetSystemMetrics(SM_CXICON);

    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Text wraps at three fifths of the work area, but never below 180 units: a work area 1920
    // pixels wide allows 1152 pixels.
    const int max_text_w =
        std::max(dialog_units_x(dlg, 180), static_cast<int>((work.right - work.left) * 3 / 5));
    const SIZE text = text_extent(dlg, box.text, max_text_w,
                                  DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT);

    std::vector<int> widths;
    int row = 0;
    for (const ShownButton& b : box.model.buttons) {
        // Measured without the mnemonic mark, which takes no room on the button. The starting
        // width of 0 does no harm, as a single line widens the rectangle instead of wrapping.
        const SIZE s = text_extent(dlg, wide(strip_mnemonic(b.caption)), 0, DT_SINGLELINE);
        widths.push_back(std::max(min_button_w, static_cast<int>(s.cx) + 2 * gap));
        row += widths.back();
    }
    // Gaps stand only between buttons, so three buttons have two; the test keeps an empty list
    // from wrapping the unsigned size below zero.
    row += gap * static_cast<int>(widths.size() > 0 ? widths.size() - 1 : 0);

    // With a margin of 10 and an icon of 32 the text starts at 52; without an icon it starts at
    // 10.
    const int text_x = margin + (icon_size > 0 ? icon_size + margin : 0);
    const int top_h = std::max(static_cast<int>(text.cy), icon_size);
    // As wide as the caption needs too, beside the icon and the close box of the title bar.
    int caption_w = 0;
    {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        wchar_t caption[512] = {};
        GetWindowTextW(dlg, caption, 512);
        // If the metrics or the font cannot be had, caption_w stays 0 and has no say in the width
        // below.
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            if (HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont)) {
                HDC dc = GetDC(dlg);
                HGDIOBJ old = SelectObject(dc, font);
                RECT r{};
                DrawTextW(dc, caption, -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
                SelectObject(dc, old);
                ReleaseDC(dlg, dc);
                DeleteObject(font);
                caption_w = r.right - r.left + 2 * GetSystemMetrics(SM_CXSIZE) + margin;
            }
        }
    }
    // The widest need wins. With margin 10, text at 52 and 300 wide, and two 75-pixel buttons 6
    // apart, the needs are 362 and 176, so the client area is 362 unless the caption wants more.
    const int client_w =
        std::max({text_x + static_cast<int>(text.cx) + margin, row + 2 * margin, caption_w});
    const int client_h = margin + top_h + margin + button_h + margin;

    if (HWND icon = GetDlgItem(dlg, kIconId)) {
        SetWindowPos(icon, nullptr, margin, margin, icon_size, icon_size, SWP_NOZORDER);
    }
    // The text is centred against the taller of icon and text: 16 pixels of text beside a 32-pixel
    // icon move down by 8.
    SetWindowPos(GetDlgItem(dlg, kTextId), nullptr, text_x, margin + (top_h - text.cy) / 2, text.cx,
                 text.cy, SWP_NOZORDER);
    // In the example above the row of 156 starts at 103 and its second button at 184. widths runs
    // parallel to the model's buttons, so both loops must keep the same order.
    int x = (client_w - row) / 2;
    for (std::size_t i = 0; i < box.model.buttons.size(); ++i) {
        HWND b = GetDlgItem(dlg, kButtonIdBase + box.model.buttons[i].value);
        SetWindowPos(b, nullptr, x, client_h - margin - button_h, widths[i], button_h,
                     SWP_NOZORDER);
        x += widths[i] + gap;
    }

    // The sizes so far are for the client area; this adds the borders and title bar the window's
    // styles call for. The frame's left and top come out negative, hence the differences.
    RECT frame{0, 0, client_w, client_h};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    // Centred again because the system centred the provisional size. Adding the work area's origin
    // allows for a task bar at the left or top.
    SetWindowPos(dlg, nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER);
}

INT_PTR CALLBACK box_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored the pointer; some messages arrive before that, so the
    // cases below check it.
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            box = reinterpret_cast<Box*>(lp);
            SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(box));
            if (const wchar_t* id = system_icon(box->icon)) {
                SendDlgItemMessageW(dlg, kIconId, STM_SETICON,
                                    reinterpret_cast<WPARAM>(LoadIconW(nullptr, id)), 0);
            }
            SetDlgItemTextW(dlg, kTextId, box->text.c_str());
            if (!box->model.cancel_shown) {
                // Greying the close box is not enough by itself, as Escape still arrives as
                // IDCANCEL; the cases below refuse it too.
                EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
            }
            lay_out(dlg, *box);
            const int def = kButtonIdBase + box->model.default_button;
            SendMessageW(dlg, DM_SETDEFID, static_cast<WPARAM>(def), 0);
            SetFocus(GetDlgItem(dlg, def));
            SetForegroundWindow(dlg);
            MessageBeep(beep_of(box->icon));
            // FALSE tells the dialog manager that the focus has been set here; TRUE would move it
            // to the first control that takes it.
            return FALSE;
        }
        case WM_COMMAND: {
            if (box == nullptr || HIWORD(wp) != BN_CLICKED) return FALSE;
            const int id = LOWORD(wp);
            if (id > kButtonIdBase) {
                EndDialog(dlg, id - kButtonIdBase);
            } else if (id == IDCANCEL) {
                // Escape and the close box answer Cancel, and only where Cancel is offered.
                if (box->model.cancel_shown) EndDialog(dlg, kCancel);
            } else if (id == IDOK) {
                // Reached when Enter is pressed and the dialog manager finds no default push
                // button to name.
                EndDialog(dlg, box->model.default_button);
            }
            return TRUE;
        }
        case WM_CLOSE:
            if (box != nullptr && box->model.cancel_shown) EndDialog(dlg, kCancel);
            // Reported as handled even when refused, so the default handling does not act on it.
            return TRUE;
        default:
            return FALSE;
    }
}

Template box_template(const Box& box, std::wstring caption, int style) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    Template t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    if (style == kModalSystem) {
        t.style |= DS_SYSMODAL;
        t.ex_style |= WS_EX_TOPMOST;
    }
    t.width = 180;
    t.height = 60;
    t.caption = std::move(caption);
    t.face = metrics.lfMessageFont.lfFaceName[0] != 0 ? metrics.lfMessageFont.lfFaceName
                                                      : L"MS Shell Dlg";
    const LONG h = metrics.lfMessageFont.lfHeight;
    // A negative height is a character height in pixels, turned into points here: -12 at 96 dpi
    // gives 9. Results under 8, and heights not given as negative, become 8.
    t.points = h < 0 ? std::max(8, MulDiv(-h, 72, dpi)) : 8;

    if (box.icon != Icon::None) {
        TemplateItem icon;
        icon.class_atom = 0x0082;
        icon.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        icon.id = kIconId;
        t.items.push_back(icon);
    }
    TemplateItem text;
    text.class_atom = 0x0082;
    text.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    text.id = kTextId;
    t.items.push_back(text);
    for (const ShownButton& b : box.model.buttons) {
        TemplateItem button;
        button.class_atom = 0x0080;
        button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                       (b.value == box.model.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        button.id = kButtonIdBase + b.value;
        button.text = wide(b.caption);
        t.items.push_back(button);
    }
    return t;
}

}  // namespace

int show_message_box(std::string_view text, std::string_view caption, Icon icon,
                     const MessageBoxModel& model, int style) {
    Box box;
    box.model = model;
    box.text = wide(message_lines(text));
    box.icon = icon;
    const std::vector<std::uint16_t> bytes = serialise(box_template(box, wide(caption), style));

    // Modal to the program's window that is active, if one is.
    HWND owner = GetActiveWindow();
    // A pressed button gives at least 1, because box_proc accepts only identifiers above the base,
    // which leaves 0 and -1 to mean failure.
    const INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                              reinterpret_cast<const DLGTEMPLATE*>(bytes.data()),
                                              owner, box_proc, reinterpret_cast<LPARAM>(&box));
    // A box that cannot be made at all answers as its default button would.
    return r <= 0 ? box.model.default_button : static_cast<int>(r);
}

}  // namespace rt::ui::win32
