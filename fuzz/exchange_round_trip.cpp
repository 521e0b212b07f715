/*
 * Turns imported events into the form an export takes, then holds that list against what the
 * written export reads back as. The events are numbered from 1 in reading order, and that number
 * ties a writer's problem to its event; the rest must come back in the same order with equal date,
 * code and text. A mismatch ends the run through check().
 */
#include "exchange_round_trip.h"

#include <set>

#include "calendar/preavis.h"
#include "fuzz_support.h"
#include "reminder_rules.h"

namespace fuzzsupport {

namespace {

std::string without_trailing_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::vector<agenda::ExportEvent> as_exported(const std::vector<agenda::ReadEvent>& events) {
    std::vector<agenda::ExportEvent> out;
    std::int32_t record = 0;
    for (const auto& e : events) {
        agenda::ExportEvent x;
        x.record = ++record;
        x.serial = e.serial;
        // Trimmed before the code is looked up, so the meaning and the notice below are those of
        // the bare code.
        x.code = without_trailing_blanks(e.code);
        x.text = without_trailing_blanks(e.text);
        const auto meaning = agenda::meaning_of_code(x.code);
        x.recurrence = meaning.recurrence;
        x.important = meaning.important;
        x.advance = rappelette::LIRE_CODE(x.code).avant;
        out.push_back(std::move(x));
    }
    return out;
}

void check_reads_back(const std::vector<agenda::ExportEvent>& written,
                      const std::vector<agenda::Problem>& left_out,
                      const agenda::ReadResult& again) {
    std::set<int> skipped;
    for (const auto& p : left_out) skipped.insert(p.line);
    check(again.problems.empty(), "an export reads back without problems");
    std::size_t i = 0;
    for (const auto& e : written) {
        // The index stays put for an event left out: with records 1 to 3 and record 2 refused,
        // record 3 is held against again.events[1].
        if (skipped.count(e.record) != 0) continue;
        check(i < again.events.size(), "every event exported reads back");
        const auto& r = again.events[i++];
        check(r.serial == e.serial, "an exported date reads back the same");
        // Days of notice may come back beside the code (a fourth column, an alarm).
        const std::string code = r.advance >= 0 && rappelette::LIRE_CODE(r.code).connu
                                     ? rappelette::CODE_AVEC_PREAVIS(r.code, r.advance)
                                     : without_trailing_blanks(r.code);
        check(code == e.code, "an exported code reads back the same");
        check(without_trailing_blanks(r.text) == e.text, "an exported text reads back the same");
    }
    check(i == again.events.size(), "an export reads back no more events than it holds");
}

}  // namespace fuzzsupport
