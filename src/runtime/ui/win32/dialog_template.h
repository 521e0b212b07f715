#pragma once
// In-memory dialog templates, built from our window definitions: the dialog manager then lays the
// controls out in dialog units of the window's font, exactly as a compiled resource would be.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/ui/window_def.h"

namespace rt::ui::win32 {

// Control identifiers: kFirstControlId + index in definition order. They stay clear of IDOK and
// IDCANCEL, which the dialog manager sends for Enter and Escape.
inline constexpr int kFirstControlId = 100;

// Whether the control becomes a child window (panels are painted by the window itself).
bool is_child_window(const Control& c) noexcept;

struct TemplateItem {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    int id = 0;
    std::uint16_t class_atom = 0;  // 0x80 button, 0x81 edit, 0x82 static, 0x85 combo box
    std::wstring class_name;       // a class by name instead (the list view's), when not empty
    std::wstring text;
};

struct Template {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::wstring caption;
    std::wstring face;
    int points = 8;
    std::vector<TemplateItem> items;
};

// The template of a window definition. A control sized "default" gets a provisional size here and
// is fitted to its text once the dialog exists.
Template template_of(const WindowDef& def);

// The DLGTEMPLATE bytes (DWORD-aligned as the dialog manager expects).
std::vector<std::uint16_t> serialise(const Template& t);

}  // namespace rt::ui::win32
