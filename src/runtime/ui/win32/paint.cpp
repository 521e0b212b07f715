/*
 * Paints a window's panels straight onto its background and makes the fonts, icons and text
 * measurements its controls need. Sizes and positions in a definition are dialog units, mapped to
 * pixels through the dialog before drawing. Objects created for painting are deleted on the spot,
 * while a font from make_font belongs to the caller and must outlive the control using it.
 */
#include "runtime/ui/win32/paint.h"

#include <cstdlib>

#include "runtime/ui/win32/wide.h"

namespace rt::ui::win32 {

namespace {

// `width` rings of pixels inside `r`, light on the top and left and dark on the bottom and right
// when raised, the other way round when lowered; `r` shrinks past them.
void bevel(HDC dc, RECT& r, int width) {
    const bool raised = width > 0;
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ old = SelectObject(dc, light);
    for (int i = 0; i < std::abs(width); ++i) {
        // LineTo leaves out its end point, so the second pen starts on the top right corner and
        // draws it, and its last line stops short of the bottom left pixel already drawn. A width
        // of -2 gives two lowered rings, 0 none.
        SelectObject(dc, raised ? light : dark);
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.left, r.top);
        LineTo(dc, r.right - 1, r.top);
        SelectObject(dc, raised ? dark : light);
        LineTo(dc, r.right - 1, r.bottom - 1);
        LineTo(dc, r.left, r.bottom - 1);
        InflateRect(&r, -1, -1);
    }
    // A pen must not be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

}  // namespace

void paint_panels(HWND dialog, HDC dc, const WindowDef& def) {
    for (const Control& c : def.controls) {
        if (c.type != ControlType::Panel) continue;
        // Negative sizes count as zero.
        RECT r{c.x, c.y, c.x + (c.width > 0 ? c.width : 0), c.y + (c.height > 0 ? c.height : 0)};
        MapDialogRect(dialog, &r);
        if (c.fill_colour != Font::kNoColour) {
            // Colours are held as 0xRRGGBB but the system wants red lowest, so the bytes are taken
            // apart: 0xFF8000 becomes 255, 128, 0.
            HBRUSH b = CreateSolidBrush(RGB((c.fill_colour >> 16) & 0xFF,
                                            (c.fill_colour >> 8) & 0xFF, c.fill_colour & 0xFF));
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        // The order matters: the fill would cover the bevels, and each bevel shrinks the
        // rectangle, so with both one pixel wide the line is drawn two pixels in.
        bevel(dc, r, c.bevel_outer);
        bevel(dc, r, c.bevel_inner);
        if (c.line_colour != Font::kNoColour) {
            HBRUSH b = CreateSolidBrush(RGB((c.line_colour >> 16) & 0xFF,
                                            (c.line_colour >> 8) & 0xFF, c.line_colour & 0xFF));
            FrameRect(dc, &r, b);
            DeleteObject(b);
        }
    }
}

HFONT make_font(HWND dialog, const Font& window, const Font& own) {
    const std::string& face = own.face.empty() ? window.face : own.face;
    const int points = own.points > 0 ? own.points : (window.points > 0 ? window.points : 8);
    const int weight =
        own.weight > 0 ? own.weight : (window.weight > 0 ? window.weight : FW_NORMAL);
    HDC dc = GetDC(dialog);
    // Negative asks for a character height rather than a cell height: 9 points at 96 dpi give -12.
    const int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(dialog, dc);
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, wide(face).c_str());
}

void set_window_icons(HWND dialog, const std::string& resource) {
    if (resource.empty()) return;
    HINSTANCE self = GetModuleHandleW(nullptr);
    const std::wstring name = wide(resource);
    auto load = [&](int size) {
        // Shared icons belong to the system, so nothing here or at closing destroys them.
        return static_cast<HICON>(
            LoadImageW(self, name.c_str(), IMAGE_ICON, size, size, LR_SHARED));
    };
    HICON big = load(GetSystemMetrics(SM_CXICON));
    HICON little = load(GetSystemMetrics(SM_CXSMICON));
    if (big == nullptr) big = LoadIconW(nullptr, IDI_APPLICATION);
    if (little == nullptr) little = big;
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little));
}

// The control must already have its final font, which is why on_open sets fonts before fitting
// sizes. Ampersands count as ordinary characters, so the caller strips mnemonics first.
SIZE text_size(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace rt::ui::win32
