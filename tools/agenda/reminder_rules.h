#pragma once
// What the reminder makes of an event, asked of the reminder's own code (src/startup/regles.h)
// so that the editor can never disagree with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/globales.h"
#include "interchange.h"
#include "runtime/runtime.h"
#include "runtime/system/clock.h"

namespace agenda {

struct CodeMeaning {
    Recurrence recurrence = Recurrence::Never;
    bool important = false;
};

// The rule that the code (Windows-1252, as stored) selects, if any.
CodeMeaning meaning_of_code(std::string_view code);

// Whether the reminder could ever announce an event with this date and code.
bool can_be_announced(std::int32_t serial, std::string_view code);

// "chaque année, le 5 février, très important", for the listing (UTF-8).
std::string recurrence_words(std::int32_t serial, std::string_view code);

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
    };
    // The announcement the scan would make today for this record, if any.
    std::optional<Due> due(const rappelette::AGE_Enregistrement& record);

    // Today in French words, as the event window's caption has it ("mercredi 5 février 2025").
    std::string long_date();

private:
    std::unique_ptr<rt::Runtime> previous_;
};

}  // namespace agenda
