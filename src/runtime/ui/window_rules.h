#pragma once
// Rules every backend applies the same way: which control takes the focus, what a control shows
// for its bound variable, and which buttons a message box shows.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_def.h"
#include "runtime/ui/window_layer.h"

namespace rt::ui {

// Push buttons, entries, text boxes, lists, combos and check boxes can hold the focus, unless
// disabled, hidden or kept out of the tab order; prompts, static texts and panels never can.
bool can_take_focus(const Control& c) noexcept;

// The width a text picture gives ("s15" -> 15); -1 for any other picture.
int text_picture_width(std::string_view picture) noexcept;

// Index of the control numbered `number`, or -1.
int index_of(const WindowDef& def, int number) noexcept;

// The control select(number) leaves the focus on: `number` when it can take it, else the next one
// in window order that can (wrapping round after the last), else `current` unchanged.
int focus_target(const WindowDef& def, int number, int current) noexcept;

// Where Tab moves the focus from `current`: the next control that can take it, wrapping round;
// `current` when none can. From 0, the first such control.
int next_in_tab_order(const WindowDef& def, int current) noexcept;

// Where Shift+Tab moves the focus from `current`: the previous control that can take it,
// wrapping round (the one from which Tab leads back); `current` when none can. From 0, the last
// such control.
int previous_in_tab_order(const WindowDef& def, int current) noexcept;

// Whether the window has a close box (its system menu): only then do the close box and Escape
// close it.
inline bool has_close_box(const WindowDef& def) noexcept { return def.system_menu; }

// The first control that can take the focus (0 = none): the focus of a window just opened.
int first_focus(const WindowDef& def) noexcept;

// The text a control shows: its bound variable under its picture ("sN": the first N characters of
// a text; number pictures through `format`), or else its own text. `variable` may be null.
std::string shown_text(const Control& c, const Variable* variable, const PictureFormatter& format);

// What a screen draws of a text: the blanks that fill out a fixed-length text (a variable, a
// caption set from one) show nothing, and drawn they would push a centred or right-aligned field
// off its place, scroll a short comment into blanks or cut a window's title. The journal records
// values whole; every screen draws them through this.
std::string screen_text(std::string_view text);

// Whether `v` is of the type a control declares for its variable (an empty declaration takes any).
bool matches_declaration(const Control& c, const Variable& v);

// The text without its "&" mnemonic marks ("&&" stands for one "&").
std::string strip_mnemonic(std::string_view caption);

// The mnemonic letter of a caption, lower case ("&Oui" -> 'o'), or 0.
char mnemonic(std::string_view caption) noexcept;

// Whether a caption reads `text` once its "&" marks are taken away (a button named by a script).
bool caption_reads(std::string_view caption, std::string_view text);

struct ShownButton {
    int value = 0;
    std::string caption;  // as shown, with its "&"
};

struct MessageBoxModel {
    std::vector<ShownButton> buttons;  // in the order shown
    int default_button = kOk;          // the value of the default button, always one shown
    bool cancel_shown = false;         // Escape and the close box answer Cancel only then
};

// `buttons` is a sum of Button values (0 or nothing known = OK alone); `captions` in the order
// OK, Yes, No, Abort, Retry, Ignore, Cancel, Help (missing ones fall back to the defaults).
// The default is `default_button` when shown, else the first button shown.
MessageBoxModel message_box_model(int buttons, int default_button,
                                  const std::vector<std::string>& captions);

// The box of a halt: captioned "Halt", OK alone (in the program's caption for OK, else "OK").
inline constexpr std::string_view kHaltCaption = "Halt";
MessageBoxModel halt_box_model(const std::vector<std::string>& captions);

// "|" in a message-box text starts a new line.
std::string message_lines(std::string_view text);

}  // namespace rt::ui
