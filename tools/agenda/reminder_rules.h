#pragma once
// What the reminder makes of an event, asked of the reminder's own code (src/calendar/regles.h)
// so that the editor can never disagree with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/globales.h"
#include "formats/interchange.h"
#include "runtime/runtime.h"
#include "runtime/system/clock.h"

namespace agenda {

struct CodeMeaning {
    Recurrence recurrence = Recurrence::Never;
    bool important = false;
};

// Every code the reminder announces, lower-cased: codes are compared after lower-casing, so the
// same in capitals work too; any other text, r! included, is never announced.
inline constexpr std::string_view kAnnouncedCodes[] = {"u",  "a",  "r",  "h", "m",
                                                       "u!", "a!", "h!", "m!"};
// The codes as messages name them.
inline constexpr std::string_view kCodeList =
    "u, a ou r, h, m, et u!, a!, h!, m! pour un évènement très important ; r! n'est jamais "
    "annoncé";

// The rule that the code (Windows-1252, as stored) selects, if any.
CodeMeaning meaning_of_code(std::string_view code);

// Whether the reminder could ever announce an event with this date and code.
bool can_be_announced(std::int32_t serial, std::string_view code);

// "chaque année, le 5 février, très important", for the listing at full width (UTF-8).
std::string recurrence_words(std::int32_t serial, std::string_view code);

// The same in at most 21 characters, for a listing that fits 80 columns: "chaque 5 février",
// "chaque mercredi", "le 2 de chaque mois", "une fois", "jamais (code inconnu)". The code beside
// it says whether the event is very important.
std::string short_recurrence_words(std::int32_t serial, std::string_view code);

// When the event comes, in a few words for a sentence: "le 14/07 chaque année", "le 14/07/2025",
// "le mardi chaque semaine", "le 5 de chaque mois", with ", très important" for the codes that
// show the red window (UTF-8).
std::string when_words(std::int32_t serial, std::string_view code);

// While alive, a runtime stands installed the way the reminder's start-up sets it for the scan:
// its clock says `now`, the French month names and the long-date picture of `pattern` are in
// place.
// The runtime that was installed before (if any) comes back afterwards.
class ReminderDay {
public:
    ReminderDay(const rt::system::LocalTime& now, const std::string& pattern);
    ~ReminderDay();
    ReminderDay(const ReminderDay&) = delete;
    ReminderDay& operator=(const ReminderDay&) = delete;

    struct Due {
        std::string when;  // TEXTE_QUAND, UTF-8, trailing blanks dropped
        std::string type;  // TYPE_EVENEMENT, UTF-8
        bool important = false;
        int days_before = 0;  // a day of notice: the days until the occurrence announced
    };
    // The announcement the scan would make today for this record, if any.
    std::optional<Due> due(const rappelette::AGE_Enregistrement& record);

    // Today in French words, as the event window's caption has it ("mercredi 5 février 2025").
    std::string long_date();

    // Moves the reminder's clock to another day (same time of day).
    void set_day(std::int32_t serial);

    // The days of [first, first + count) on which the scan would announce this record, as offsets
    // from `first` in `days`, and the announcement, which is the same on each of them (its texts
    // depend only on the event). Empty when it is due on none. The clock is left on some day of
    // the range.
    std::optional<Due> due_over(const rappelette::AGE_Enregistrement& record, std::int32_t first,
                                int count, std::vector<int>& days);

    // The first day of [first, first + count) on which the scan would announce this record, as
    // an offset from `first`; none when it is due on none of them. The clock is left on some day
    // of the range.
    std::optional<int> first_due_day(const rappelette::AGE_Enregistrement& record,
                                     std::int32_t first, int count);

private:
    std::unique_ptr<rt::Runtime> previous_;
    rt::system::FixedClock* clock_ = nullptr;
    rt::system::LocalTime time_of_day_;
};

// The reminder's long date `long_date` (its caption's words, UTF-8) with the first of the month
// written "1er", as French typography has it in the editor's own texts: "lundi 1er septembre
// 2025". Any other day, or a long date that does not write the day before its month's name, is
// left as it is.
std::string first_of_month(const std::string& long_date, int day, int month);

// A date in the editor's own French: "mercredi 1er janvier 2025" (the reminder's windows write
// "1 janvier"; the editor follows French typography). Empty for a serial that is no date.
std::string french_date(std::int32_t serial);

}  // namespace agenda
