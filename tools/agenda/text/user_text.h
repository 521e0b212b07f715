#pragma once
// Texts between the user (UTF-8: command line, terminal, files) and the store (Windows-1252).

#include <cstddef>
#include <string>
#include <string_view>

#include "parsed.h"

namespace agenda {

inline constexpr std::size_t kCodeLength = 8;    // AGE:UNIQUE
inline constexpr std::size_t kTextLength = 120;  // AGE:COMMENTAIRE

// UTF-8 -> Windows-1252. Refuses, naming the first culprit: bytes that are not UTF-8, a character
// with no Windows-1252 form, and control characters (a record holds one line of text).
Parsed<std::string> to_store_text(std::string_view utf8);

// A code as the user gave it, converted and checked against the field's width.
Parsed<std::string> store_code(std::string_view utf8);

// An event text, converted; longer than the field it is refused, or cut with `cut`.
// `was_cut` tells whether it was.
Parsed<std::string> store_comment(std::string_view utf8, bool cut, bool* was_cut = nullptr);

// Windows-1252 from the store -> UTF-8, trailing blanks dropped.
std::string from_store_text(std::string_view cp1252);

// The first control character of a UTF-8 text (C0, DEL, or the C1 controls that the five bytes
// Windows-1252 leaves undefined become), described for a message: "un saut de ligne (U+000A)".
// Empty when there is none. The editor never stores one, but another program may have.
std::string control_character_in(std::string_view utf8);

// A UTF-8 text made safe to print on a terminal: control characters written \n, \r, \t,
// \xHH or \u00HH (an ESC could otherwise rewrite the screen), bytes that are not UTF-8 as '?'.
std::string for_terminal(std::string_view utf8);

// A store text as the terminal shows it: from_store_text, then for_terminal.
std::string shown_store_text(std::string_view cp1252);

}  // namespace agenda
