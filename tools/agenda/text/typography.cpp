/*
 * Walks the text once into a new string, turning blanks that are already there into no-break ones;
 * where the text has no blank, none is inserted. Texts quoted from the reminder are matched first
 * and copied whole.
 */
#include "typography.h"

namespace agenda {

namespace {

constexpr std::string_view kNoBreak = "\xC2\xA0";
constexpr std::string_view kOpen = "\xC2\xAB";   // «
constexpr std::string_view kClose = "\xC2\xBB";  // »

// Texts of the reminder's windows that the editor quotes: shown byte for byte as the reminder
// shows them, so that the user recognises them.
constexpr std::string_view kReminderTexts[] = {"Très important ! Ne pas oublier !!!"};

bool before_high_punctuation(std::string_view rest) {
    if (rest.empty()) return false;
    char c = rest.front();
    return c == ';' || c == ':' || c == '!' || c == '?' || rest.starts_with(kClose);
}

}  // namespace

std::string french_spacing(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size();) {
        std::string_view rest = text.substr(i);
        bool quoted = false;
        // Comes before the tests on blanks: the kept text has a blank before its « ! », which
        // would otherwise be replaced.
        for (std::string_view kept : kReminderTexts) {
            if (rest.starts_with(kept)) {
                out += kept;
                i += kept.size();
                quoted = true;
                break;
            }
        }
        if (quoted) continue;
        if (rest.starts_with(kOpen)) {
            out += kOpen;
            i += kOpen.size();
            if (i < text.size() && text[i] == ' ') {
                out += kNoBreak;
                ++i;
            }
            continue;
        }
        // With two blanks before « ! », the first is followed by a blank and copied as it is; only
        // the second becomes no-break.
        if (rest.front() == ' ' && before_high_punctuation(rest.substr(1))) {
            out += kNoBreak;
            ++i;
            continue;
        }
        out += rest.front();
        ++i;
    }
    return out;
}

}  // namespace agenda
