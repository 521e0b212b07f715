#pragma once
// What the reminder announced, read from its journal: the comment, the "Le ..." text, the type
// word, and whether the very-important pop-up followed. du-jour is checked against it, both
// in this process and against the real reminder.

#include <string>
#include <vector>

#include "support/journal_json.h"

namespace agenda {

struct Announcement {
    std::string text, when, type;
    bool important = false;
};

inline std::vector<Announcement> announcements(const std::vector<testsupport::Entry>& journal) {
    // The event window shows its fields padded with blanks.
    auto trimmed = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::vector<Announcement> out;
    for (const auto& e : journal) {
        if (e.type() != "open") continue;
        if (e.str("procedure") == "AFFICHE_EVENEMENT") {
            out.push_back({trimmed(e.control("controls", 2)), trimmed(e.control("controls", 4)),
                           trimmed(e.control("controls", 6))});
        } else if (e.str("procedure") == "TRES_IMPORTANT" && !out.empty()) {
            out.back().important = true;
        }
    }
    return out;
}

}  // namespace agenda
