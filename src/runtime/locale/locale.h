#pragma once
// The localisation layer: settings given by name as one text value (list items separated by
// commas), held for the whole run.

#include <string>
#include <string_view>
#include <vector>

namespace rt::locale {

enum class Setting {
    ButtonCaptions,   // OK, Yes, No, Abort, Retry, Ignore, Cancel, Help
    MonthNames,       // January..December
    ShortMonthNames,  // January..December, 3 letters
    CharacterSet,     // "WINDOWS"
    Collation,        // "WINDOWS"
    CasePairs,        // "WINDOWS"
    AmPm,             // "WINDOWS": from the user's regional settings
};

class Locale {
public:
    Locale();  // English defaults until the program sets its own
    void set(Setting s, std::string_view value);
    std::string_view value(Setting s) const;
    // Items of a list setting.
    const std::vector<std::string>& button_captions() const { return buttons_; }
    const std::vector<std::string>& month_names() const { return months_; }
    const std::vector<std::string>& short_month_names() const { return short_months_; }

private:
    std::vector<std::string> values_;
    std::vector<std::string> buttons_, months_, short_months_;
};

std::vector<std::string> split_list(std::string_view value);

}  // namespace rt::locale
