#pragma once
// Window definitions as data. Every backend interprets them; none hard-codes a window.
// Positions and sizes are dialog units of the window's font (kDefault = chosen by the backend:
// a control sized to its text, a window centred on the screen).

#include <cstdint>
#include <string>
#include <vector>

namespace rt::ui {

inline constexpr int kDefault = -1;

struct Font {
    std::string face;  // empty = the window's face
    int points = 0;    // 0 = the window's size
    int weight = 0;    // 0 = default (400 normal, 700 bold)
    std::uint32_t colour = kNoColour;
    static constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;  // otherwise 0x00RRGGBB
};

enum class ControlType : std::uint8_t {
    Button,   // push button
    TextBox,  // multi-line text box
    Prompt,   // static label (a prompt for a field)
    String,   // static text
    Entry,    // single-line entry field
    Panel,    // bevelled panel, no text
    List,     // rows in columns from a RowSource the program binds (WindowLayer::set_rows)
    Combo,    // a drop-down list of fixed `choices`; the chosen index in a bound LONG
    Check,    // a check box captioned `text`; its state in a bound BYTE (0 or 1)
};
// An Entry that is not read_only, bound to a writable text variable, is edited by the user: its
// length is the picture's ("s10") when shorter than the variable, else the variable's.

enum class Align : std::uint8_t { Left, Centre, Right };

// A column of a List: its title (Windows-1252), its width in dialog units, how its cells align.
struct Column {
    std::string title;
    int width = 40;
    Align align = Align::Left;
};

struct Control {
    int number = 0;  // 1, 2, ... in definition order; 0 = never addressed by the code
    ControlType type = ControlType::String;
    int x = 0, y = 0, width = kDefault, height = kDefault;
    std::string text;     // Windows-1252; "&" marks the mnemonic
    std::string picture;  // "s15", "N2B", "T4" ... for a control that shows a variable
    Font font;            // empty fields inherit from the window
    std::string tooltip;
    Align align = Align::Left;
    int indent = 0;
    bool read_only = false;
    bool disabled = false;
    bool hidden = false;
    bool in_tab_order = true;  // can take the focus through Tab/select
    bool default_button = false;
    bool border = false;
    bool hscroll = false;
    bool wrap = true;                             // text boxes: wrap lines at the box's width
    int bevel_outer = 0, bevel_inner = 0;         // pixels; positive raised, negative lowered
    std::uint32_t line_colour = Font::kNoColour;  // panels: kNoColour = no line
    std::uint32_t fill_colour = Font::kNoColour;  // panels: kNoColour = no fill
    std::vector<int> alert_keys;                  // key codes that raise AlertKey on this control
    bool binds_variable = false;       // shows a display variable (bound in control order)
    std::string declared;              // its declared type: "STRING(120)", "LONG", "BYTE"
    std::vector<Column> columns;       // List: at least one
    std::vector<std::string> choices;  // Combo: Windows-1252, in the order shown
};

enum class Frame : std::uint8_t { Double, None };

struct WindowDef {
    std::string procedure;  // the procedure the definition belongs to
    std::string label;      // "AFFICHAGE", "WINDOW"
    std::string caption;
    int x = 0, y = 0;  // kDefault with `centred`
    bool centred = false;
    int width = 0, height = 0;
    Frame frame = Frame::Double;
    bool caption_bar = true;
    bool system_menu = true;
    bool minimise_button = true;
    bool maximise_button = false;
    bool resizable = false;
    bool grey_3d = true;
    bool opens_minimised = false;
    Font font{"MS Sans Serif", 8, 0, Font::kNoColour};
    std::string icon;  // resource name; empty = none
    int timer = 0;     // hundredths of a second, 0 = none
    std::vector<int> alert_keys;
    std::vector<Control> controls;
};

}  // namespace rt::ui
