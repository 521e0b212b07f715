#pragma once
// Comparing words the way a French user means them: without regard to case or accents, so that
// "noel" finds "Noël", "ETE" finds "été" and "coeur" finds "cœur".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace agenda {

// Lower case, accents dropped, æ/œ/ß written out (Windows-1252 in and out).
std::string fold_for_search(std::string_view cp1252);

// The same for a UTF-8 text (a command word, an option): folded, as UTF-8 of plain letters where
// it can be converted, else as given, lower-cased.
std::string fold_utf8(std::string_view utf8);

// Whether `folded_needle` (already folded) occurs in `cp1252`, folded.
bool contains_folded(std::string_view cp1252, std::string_view folded_needle);

// The one candidate a mistyped word most likely meant: the only one it begins, or the nearest by
// edits (a letter missing, extra, wrong or two swapped), at most one edit for a short word and two
// for a longer one. Empty when nothing is near, or two are equally near.
std::string nearest(std::string_view typed, const std::vector<std::string_view>& candidates);

}  // namespace agenda
