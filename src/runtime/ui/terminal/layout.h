#pragma once
// Our window definitions laid out on character cells, and drawn on a canvas. One column stands
// for four horizontal dialog units (an average character) and one row for eight vertical ones
// (a character's height). A terminal's letters are all as wide as the average one, so a text
// can come out wider than its definition planned: controls on a row then move right to stay
// apart, a text that would cross the window's edge moves left, and what still does not fit
// widens the window, its panels with it.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/terminal/canvas.h"
#include "runtime/ui/window_def.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::terminal {

struct PlacedControl {
    std::size_t index = 0;  // in the definition's controls
    int row = 0, col = 0;   // in the window's client area
    int width = 1, height = 1;
    bool boxed = false;  // a text box drawn in a frame of its own, its text on the middle row
};

struct WindowLayout {
    int client_width = 0, client_height = 0;
    int width = 0, height = 0;     // with the frame
    int inset_x = 0, inset_y = 0;  // where the client area starts inside the frame
    std::vector<PlacedControl> controls;
};

WindowLayout lay_out(const WindowDef& def);

// `l` made to fit a screen of the given size when a list lets it: the tallest list gives up rows
// (down to a few) and what stands below it moves up; the widest list gives up columns, a text or
// entry as wide as it with it, and what stands right of where the list ends moves left. A window
// without a list, or one that still does not fit, is left as it is (place() then says so).
WindowLayout fit_to_screen(const WindowDef& def, WindowLayout l, int screen_width,
                           int screen_height);

// Where a window stands on a screen of the given size: its own position, or the centre when the
// definition says so; moved in when it would cross the edge. False when it cannot fit at all.
bool place(const WindowDef& def, const WindowLayout& l, int screen_width, int screen_height,
           int& row, int& col);

// What a list, a check box or an editable entry shows beyond its text.
struct ControlView {
    bool checked = false;  // a check box
    int cursor = -1;       // an editable entry: the cursor's column in its text
    int count = 0;         // a list: rows in all, the selected one (-1: none), the first shown
    int selected = -1;
    int top = 0;
    std::vector<std::vector<std::string>> rows;  // a list: the cells of the rows shown
};

struct WindowView {
    std::string caption;                // Windows-1252, as shown (screen_text)
    int focus = 0;                      // control number
    std::vector<std::string> shown;     // per control index: what it shows now (screen_text)
    int scroll = 0;                     // first column shown of a scrolling text box
    std::vector<ControlView> controls;  // per control index (may be empty)
};

// The rows a list placed as `p` shows at once: its height less the frame and the headings.
inline int list_rows(const PlacedControl& p) { return p.height > 3 ? p.height - 3 : 1; }

void draw_window(Canvas& canvas, int row, int col, const WindowDef& def, const WindowLayout& l,
                 const WindowView& view);

struct BoxView {
    std::string caption;  // Windows-1252
    std::string text;     // Windows-1252; "|" or a line break starts a new line
    Icon icon = Icon::None;
    std::vector<ShownButton> buttons;
    std::size_t focused = 0;  // index in buttons
};

struct BoxLayout {
    int width = 0, height = 0;
    std::vector<std::string> lines;  // the message, wrapped
    int text_col = 0;                // where the message starts (after the icon)
    int button_row = 0;
    std::vector<int> button_cols;
    std::vector<int> button_widths;
};

// `max_width`: the widest the box may be (the screen's width).
BoxLayout lay_out_box(const BoxView& box, int max_width);
void draw_box(Canvas& canvas, int row, int col, const BoxView& box, const BoxLayout& l);

// A list (framed, its column titles, the rows shown, the selection in reverse video), a combo
// ("[Chaque année ▾]"), a check box ("[x] Très important").
void draw_list(Canvas& canvas, int row, int col, const Control& c, const PlacedControl& p,
               const ControlView& v, bool focused);
void draw_combo(Canvas& canvas, int row, int col, const PlacedControl& p, std::string_view shown,
                bool focused, bool disabled);
void draw_check(Canvas& canvas, int row, int col, const Control& c, bool checked, bool focused);
// The width a combo needs: its longest choice, its brackets and its arrow.
int combo_width(const Control& c, int defined);

// The terminal's file chooser: a box with the title, the filters, the folder and a line where
// the path is typed (Windows-1252, the cursor at `cursor`).
struct PathPrompt {
    std::string title;
    std::vector<std::string> filters;
    std::string folder;
    std::string text;
    std::size_t cursor = 0;
};
// The box's width and height on a screen `max_width` wide.
void path_prompt_size(const PathPrompt& p, int max_width, int& width, int& height);
void draw_path_prompt(Canvas& canvas, const PathPrompt& p, int max_width);

// A screen too small for what it must show says so, in French, instead.
void draw_too_small(Canvas& canvas, int needed_width, int needed_height);

// Words of `text` on lines of at most `width` columns; a longer word is cut.
std::vector<std::string> wrap(std::string_view text, int width);

}  // namespace rt::ui::terminal
