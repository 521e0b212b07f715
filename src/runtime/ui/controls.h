#pragma once
// The rules of the controls beyond buttons and fields, the same on every screen: how a list's
// selection moves and scrolls, how a combo steps through its choices, how an entry is edited
// within its length, and how a file chooser's typed answer becomes a path. Pure functions; the
// core (QueuedWindowLayer) applies them and the screens only draw the result.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ui/window_def.h"
#include "runtime/ui/window_layer.h"

namespace rt::ui {

// What the core keeps of a control between events (one per control of a window).
struct ControlState {
    const RowSource* rows = nullptr;  // List
    int selected = -1;                // List: the selected row, -1 = none
    int top = 0;                      // List: the first row shown
    std::size_t cursor = 0;           // editable Entry: where typing goes, 0 .. text length
};

// --- Lists -----------------------------------------------------------------------------------

// The rows a list shows at once when a screen does not say otherwise: its height in dialog
// units less a heading of one row, at 10 units a row (the reminder's font), at least one.
int list_page_rows(const Control& c) noexcept;

// Where `key` moves the selection of a list of `count` rows showing `page` at once. Arrows move
// by one, Page up/down by a page, Home/End to the ends; nothing wraps round. From no selection
// any of them selects the first row (End the last). Another key, or an empty list: unchanged.
int list_moved(int count, int selected, int page, int key) noexcept;

// The selection kept within `count` rows: -1 when there are none, the last row when it was
// past the end, otherwise as it is (-1 stays -1).
int list_clamped(int count, int selected) noexcept;

// The first row shown so that `selected` (when any) is on the page, moving as little as
// possible from `top`, and never leaving an empty tail when the rows would fill the page.
int list_top(int count, int selected, int top, int page) noexcept;

// --- Combos ----------------------------------------------------------------------------------

// Where `key` moves the choice of a combo of `count` choices. Up/Left and Down/Right step by
// one and stop at the ends, Home/End go to them, Space steps on and wraps round from the last
// choice to the first (the terminal's cycling). Out of range (-1) the first step lands on the
// first choice. Another key: unchanged.
int combo_moved(int count, int chosen, int key) noexcept;

// --- Editable entries ------------------------------------------------------------------------

// Whether the control is an entry the user edits: an Entry, not read-only, bound to a
// writable text variable.
bool is_editable_entry(const Control& c, const Variable* v) noexcept;

// How many characters the entry takes: its picture's ("s10") when shorter than its variable.
std::size_t entry_length(const Control& c, const Variable& v) noexcept;

// An entry's text under edit: Windows-1252, without the blanks that fill the variable.
struct EntryEdit {
    std::string text;
    std::size_t cursor = 0;
    bool refused = false;  // something typed did not fit (a screen beeps)
};

// `typed` inserted at the cursor, as much as fits in `length`.
EntryEdit entry_typed(EntryEdit e, std::string_view typed, std::size_t length);
// Left/Right/Home/End move the cursor; Backspace and Delete take out a character. Another key
// leaves it as it is.
EntryEdit entry_key(EntryEdit e, int key);
// Whether entry_key does something with `key` (the entry takes it rather than the window).
bool entry_takes_key(int key) noexcept;

// The text of a text variable without its filling blanks, at most `length` characters.
std::string entry_text(const Variable& v, std::size_t length);
// Writes `text` into the variable, blank-filled to its whole size.
void write_entry(const Variable& v, std::string_view text);

// --- File chooser ----------------------------------------------------------------------------

// The path a typed answer (a path prompt, a script's answer) stands for: nothing when it is
// blank; a relative one taken in the request's folder; in Save mode, a name without an
// extension gets the first filter's (« *.csv » gives « .csv »). `typed` is UTF-8.
std::optional<std::filesystem::path> chosen_path(const FileRequest& request,
                                                 std::string_view typed);

}  // namespace rt::ui
