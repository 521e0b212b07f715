#pragma once
// What the window draws itself, and the fonts and icons it sets on its controls.

#include <windows.h>

#include <string>

#include "runtime/ui/window_def.h"

namespace rt::ui::win32 {

// The bevelled panels of a definition, in definition order, on the window's background.
void paint_panels(HWND dialog, HDC dc, const WindowDef& def);

// A control's own font: its face (or the window's), size and weight. Null when none can be made.
HFONT make_font(HWND dialog, const Font& window, const Font& own);

// The big and small icons of the window from our resources; an unknown name keeps the system's.
void set_window_icons(HWND dialog, const std::string& resource);

// The size of `text` in the control's font, as a label sized to its text needs.
SIZE text_size(HWND control, const std::wstring& text);

}  // namespace rt::ui::win32
