#include "formats/alarm.h"

#include <cstdint>

#include "calendar/preavis.h"

namespace agenda {

namespace {

// A run of digits at `at`, moved past; nothing when there is none or it is absurdly long.
std::optional<std::int64_t> number_at(std::string_view s, std::size_t& at) {
    const std::size_t start = at;
    std::int64_t n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        if (at - start >= 9) return std::nullopt;
        n = n * 10 + (s[at] - '0');
        ++at;
    }
    if (at == start) return std::nullopt;
    return n;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The seconds a duration (RFC 5545 dur-value) stands for, its sign aside; nothing when it is
// not one. `negative` tells its sign.
std::optional<std::int64_t> duration_seconds(std::string_view s, bool& negative) {
    std::size_t at = 0;
    negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    if (at >= s.size() || (s[at] != 'P' && s[at] != 'p')) return std::nullopt;
    ++at;
    std::int64_t total = 0;
    bool any = false, in_time = false, any_time = false;
    // The units in the order they may come, each at most once.
    std::string_view order = "WDHMS";
    std::size_t next_unit = 0;
    while (at < s.size()) {
        if (s[at] == 'T' || s[at] == 't') {
            if (in_time) return std::nullopt;
            in_time = true;
            ++at;
            next_unit = 2;
            continue;
        }
        auto n = number_at(s, at);
        if (!n || at >= s.size()) return std::nullopt;
        char unit = s[at++];
        if (unit >= 'a' && unit <= 'z') unit = static_cast<char>(unit - 32);
        const std::size_t u = order.find(unit);
        if (u == std::string_view::npos || u < next_unit) return std::nullopt;
        if ((u >= 2) != in_time) return std::nullopt;  // H, M, S only after T; W, D before
        next_unit = u + 1;
        static constexpr std::int64_t kSeconds[] = {7 * 86400, 86400, 3600, 60, 1};
        total += *n * kSeconds[u];
        any = true;
        any_time = any_time || in_time;
    }
    if (!any || (in_time && !any_time)) return std::nullopt;  // "P3DT": a time part with none
    return total;
}

}  // namespace

std::optional<int> alarm_days_before(std::string_view value, std::string_view related,
                                     std::string_view value_type) {
    if (!related.empty() && !same_letters(related, "START")) return std::nullopt;
    if (!value_type.empty() && !same_letters(value_type, "DURATION")) return std::nullopt;
    bool negative = false;
    auto seconds = duration_seconds(trimmed(value), negative);
    if (!seconds || !negative || *seconds <= 0 || *seconds % 86400 != 0) return std::nullopt;
    const std::int64_t days = *seconds / 86400;
    if (days > rappelette::PREAVIS_MAX) return std::nullopt;
    return static_cast<int>(days);
}

std::optional<int> csv_advance_field(std::string_view field) {
    field = trimmed(field);
    if (field.empty() || field.size() > 3) return std::nullopt;
    int n = 0;
    for (char ch : field) {
        if (ch < '0' || ch > '9') return std::nullopt;
        n = n * 10 + (ch - '0');
    }
    if (n > rappelette::PREAVIS_MAX) return std::nullopt;
    return n;
}

}  // namespace agenda
