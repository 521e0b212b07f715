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

}  // namespace agenda
