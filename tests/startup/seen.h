#pragma once
// What the user met in a scan run on the journal, in order, as short lines for comparing.

#include <string>
#include <vector>

#include "support/journal_fixture.h"

namespace rappelette {

inline std::string trimmed(const std::string& s) {
    auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// Windows opened (by procedure and comment), sounds and boxes.
inline std::vector<std::string> seen(const testsupport::JournalRun& run) {
    std::vector<std::string> out;
    for (const testsupport::Entry& e : run.entries()) {
        if (e.type() == "sound") out.push_back("sound " + e.str("file"));
        if (e.type() == "open") {
            std::string p = e.str("procedure");
            if (p == "AFFICHE_EVENEMENT")
                out.push_back("event " + trimmed(e.control("controls", 2)) + " | " +
                              e.control("controls", 4) + " | " + e.control("controls", 6));
            else if (p == "TRES_IMPORTANT")
                out.push_back("popup " + trimmed(e.control("controls", 1)));
            else
                out.push_back("window " + p);
        }
        if (e.type() == "box") out.push_back("box " + e.str("caption"));
    }
    return out;
}

}  // namespace rappelette
