#include "runtime/locale/locale.h"

#include <cstddef>

namespace rt::locale {

namespace {

constexpr std::size_t kSettings = 7;

std::size_t index(Setting s) { return static_cast<std::size_t>(s); }

constexpr std::string_view kDefaults[kSettings] = {
    "OK,&Yes,&No,&Abort,&Retry,&Ignore,Cancel,&Help",
    "January,February,March,April,May,June,July,August,September,October,November,December",
    "Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec",
    // Texts are always Windows-1252 here, so the defaults say what the runtime does anyway.
    "WINDOWS",
    "WINDOWS",
    "WINDOWS",
    "WINDOWS",
};

// A list keeps its length: an item given replaces the one at its position, a missing or empty
// item leaves the current text (a button without caption or a month without name would be
// unusable), and items beyond the list's length are ignored.
void merge(std::vector<std::string>& list, std::string_view value) {
    const auto items = split_list(value);
    for (std::size_t i = 0; i < items.size() && i < list.size(); ++i) {
        if (!items[i].empty()) list[i] = items[i];
    }
}

}  // namespace

std::vector<std::string> split_list(std::string_view value) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) {
            items.emplace_back(value.substr(start));
            return items;
        }
        items.emplace_back(value.substr(start, comma - start));
        start = comma + 1;
    }
}

Locale::Locale()
    : values_(std::begin(kDefaults), std::end(kDefaults)),
      buttons_(split_list(kDefaults[index(Setting::ButtonCaptions)])),
      months_(split_list(kDefaults[index(Setting::MonthNames)])),
      short_months_(split_list(kDefaults[index(Setting::ShortMonthNames)])) {}

void Locale::set(Setting s, std::string_view value) {
    const std::size_t i = index(s);
    if (i >= kSettings) return;
    values_[i] = std::string(value);
    switch (s) {
        case Setting::ButtonCaptions:
            merge(buttons_, value);
            break;
        case Setting::MonthNames:
            merge(months_, value);
            break;
        case Setting::ShortMonthNames:
            merge(short_months_, value);
            break;
        default:
            break;
    }
}

std::string_view Locale::value(Setting s) const {
    const std::size_t i = index(s);
    return i < kSettings ? std::string_view(values_[i]) : std::string_view();
}

}  // namespace rt::locale
