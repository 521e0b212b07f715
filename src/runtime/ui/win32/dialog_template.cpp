/*
 * Translates a window definition into a dialog template in two steps. First the definition becomes
 * a plain structure, with each control mapped to a window class, styles and an identifier; then
 * that structure is flattened into the 16-bit words the dialog manager reads. Field order, padding
 * and terminators in the second step are fixed by the Win32 format, and nothing in the data marks
 * a mistake: one word too many or too few shifts everything after it.
 */
#include "runtime/ui/win32/dialog_template.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>

#include "runtime/ui/win32/wide.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::win32 {

namespace {

constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;
constexpr std::uint16_t kComboClass = 0x0085;

std::uint32_t window_style(const WindowDef& def) {
    std::uint32_t style = WS_POPUP | DS_SETFONT | DS_NOIDLEMSG;
    if (def.frame == Frame::Double) {
        // The double frame without WS_EX_DLGMODALFRAME, so that the caption shows our icon.
        style |= WS_DLGFRAME;
        if (def.caption_bar) style |= WS_CAPTION;
        if (def.system_menu) style |= WS_SYSMENU;
        if (def.minimise_button) style |= WS_MINIMIZEBOX;
        if (def.maximise_button) style |= WS_MAXIMIZEBOX;
        if (def.resizable) style |= WS_THICKFRAME;
    }
    if (def.centred) style |= DS_CENTER;
    return style;
}

TemplateItem item_of(const Control& c, int id) {
    TemplateItem it;
    it.id = id;
    it.x = c.x;
    it.y = c.y;
    // A placeholder, not a measured size; the real one depends on the font, which is known only
    // once the dialog exists.
    it.width = c.width == kDefault ? 1 : c.width;
    it.height = c.height == kDefault ? 8 : c.height;
    it.style = WS_CHILD | WS_VISIBLE;
    if (c.hidden) it.style &= ~static_cast<std::uint32_t>(WS_VISIBLE);
    if (c.disabled) it.style |= WS_DISABLED;
    if (can_take_focus(c)) it.style |= WS_TABSTOP;
    it.text = wide(c.text);
    switch (c.type) {
        case ControlType::Button:
            it.class_atom = kButtonClass;
            // BS_NOTIFY makes the button report focus changes and double clicks as well as plain
            // clicks.
            it.style |= (c.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_NOTIFY;
            break;
        case ControlType::TextBox:
            it.class_atom = kEditClass;
            it.style |= ES_MULTILINE;
            if (c.read_only) it.style |= ES_READONLY;
            if (c.hscroll) it.style |= WS_HSCROLL;
            // A multi-line edit wraps its lines unless it scrolls sideways by itself, so this
            // style is what turns wrapping off.
            if (!c.wrap) it.style |= ES_AUTOHSCROLL;
            if (c.align == Align::Centre) it.style |= ES_CENTER;
            if (c.align == Align::Right) it.style |= ES_RIGHT;
            if (c.border) it.style |= WS_BORDER;
            it.text.clear();
            break;
        case ControlType::Entry:
            it.class_atom = kEditClass;
            it.style |= ES_AUTOHSCROLL;
            if (c.read_only) it.style |= ES_READONLY;
            if (c.align == Align::Centre) it.style |= ES_CENTER;
            if (c.align == Align::Right) it.style |= ES_RIGHT;
            if (c.border) it.style |= WS_BORDER;
            it.text.clear();
            break;
        case ControlType::List:
            // A report whose rows the program supplies on demand (owner data): thousands of rows
            // cost what is on the screen.
            it.class_name = L"SysListView32";
            it.style |= LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_NOSORTHEADER | WS_BORDER;
            it.text.clear();
            break;
        case ControlType::Combo:
            it.class_atom = kComboClass;
            it.style |= CBS_DROPDOWNLIST | WS_VSCROLL;
            // The height of a combo box in a template is that of its list dropped down.
            it.height += 10 * static_cast<int>(std::min<std::size_t>(c.choices.size(), 12)) + 2;
            it.text.clear();
            break;
        case ControlType::Check:
            it.class_atom = kButtonClass;
            // Not the automatic kind: a click only notifies the parent, and the mark changes when
            // the program sets it.
            it.style |= BS_CHECKBOX | BS_NOTIFY;
            break;
        case ControlType::Prompt:
        case ControlType::String:
        case ControlType::Panel:
            it.class_atom = kStaticClass;
            // Alignment is tested first, so the default width matters only for left-aligned text.
            // There it forbids wrapping, which the provisional width of 1 would otherwise cause at
            // every word.
            it.style |= c.align == Align::Centre  ? SS_CENTER
                        : c.align == Align::Right ? SS_RIGHT
                        : c.width == kDefault     ? SS_LEFTNOWORDWRAP
                                                  : SS_LEFT;
            break;
    }
    return it;
}

// Low word first, which is how a little-endian DWORD lies in memory: 0x80C80000 is written as
// 0x0000, then 0x80C8.
void append(std::vector<std::uint16_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
    out.push_back(static_cast<std::uint16_t>(v >> 16));
}

// The null is written even for an empty string, where it alone tells the reader that there is no
// text.
void append(std::vector<std::uint16_t>& out, const std::wstring& s) {
    for (wchar_t ch : s) out.push_back(static_cast<std::uint16_t>(ch));
    out.push_back(0);
}

// Each item has to start on a DWORD boundary. The vector counts 16-bit words, so an odd size means
// half a DWORD is missing: 27 words are padded to 28.
void align_dword(std::vector<std::uint16_t>& out) {
    if (out.size() % 2 != 0) out.push_back(0);
}

// Goes through the signed type so that a negative coordinate keeps its two's complement form, -1
// becoming 0xFFFF.
std::uint16_t word(int v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); }

}  // namespace

bool is_child_window(const Control& c) noexcept { return c.type != ControlType::Panel; }

Template template_of(const WindowDef& def) {
    Template t;
    t.style = window_style(def);
    t.x = def.x == kDefault ? 0 : def.x;
    t.y = def.y == kDefault ? 0 : def.y;
    t.width = def.width;
    t.height = def.height;
    t.caption = wide(def.caption);
    t.face = wide(def.font.face.empty() ? std::string("MS Sans Serif") : def.font.face);
    t.points = def.font.points > 0 ? def.font.points : 8;
    for (std::size_t i = 0; i < def.controls.size(); ++i) {
        const Control& c = def.controls[i];
        if (!is_child_window(c)) continue;
        // The identifier follows the index in the definition, not in the items, so skipped panels
        // leave gaps: a button, a panel and an entry give 100 and 102. Subtracting kFirstControlId
        // therefore always leads back to the definition.
        t.items.push_back(item_of(c, kFirstControlId + static_cast<int>(i)));
    }
    return t;
}

std::vector<std::uint16_t> serialise(const Template& t) {
    std::vector<std::uint16_t> out;
    append(out, t.style);
    append(out, t.ex_style);
    // The dialog manager reads exactly this many items, so the loop below must write one for each.
    out.push_back(static_cast<std::uint16_t>(t.items.size()));
    out.push_back(word(t.x));
    out.push_back(word(t.y));
    out.push_back(word(t.width));
    out.push_back(word(t.height));
    out.push_back(0);  // no menu
    out.push_back(0);  // the dialog class
    append(out, t.caption);
    // The point size and face are present only because window_style sets DS_SETFONT; the flag and
    // these two fields have to stay together.
    out.push_back(static_cast<std::uint16_t>(t.points));
    append(out, t.face);
    for (const TemplateItem& it : t.items) {
        align_dword(out);
        append(out, it.style);
        append(out, it.ex_style);
        out.push_back(word(it.x));
        out.push_back(word(it.y));
        out.push_back(word(it.width));
        out.push_back(word(it.height));
        out.push_back(static_cast<std::uint16_t>(it.id));
        if (it.class_name.empty()) {
            // 0xFFFF announces that a predefined class atom follows; otherwise the class is a
            // null-terminated name.
            out.push_back(0xFFFF);
            out.push_back(it.class_atom);
        } else {
            append(out, it.class_name);
        }
        append(out, it.text);
        out.push_back(0);  // no creation data
    }
    return out;
}

}  // namespace rt::ui::win32
