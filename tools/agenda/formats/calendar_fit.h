#pragma once
// An event written by another calendar program, made into what the agenda can hold: a day, a
// code and one line of at most 120 Windows-1252 characters. What does not fit is changed as
// little as it can be, and said: a line end becomes a blank, a character Windows-1252 lacks its
// nearest form or nothing, the time of day goes at the head of the text ("14 h 30 — kiné") when
// the whole still fits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interchange.h"

namespace agenda {

struct FittedText {
    std::string text;                  // UTF-8, each character one Windows-1252 has
    std::vector<std::string> dropped;  // what was left out, in words ("« 🎉 » (U+1F389)")
};

// The text of `e` as the agenda will keep it, with what was dropped from it or from the event
// (its `dropped` come first).
FittedText fit_calendar_event(const ReadEvent& e);

// A time of day as French writes it: "14 h 30", "9 h 05", "18 h".
std::string time_words(int minutes);

// An event as messages name it: « Piscine » du 05/02/2025.
std::string event_label(std::string_view text, std::int32_t serial);

}  // namespace agenda
