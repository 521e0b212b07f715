/*
 * Compares and trims blank-padded text through views, copying nothing; only the space counts as
 * padding, so a trailing tab or zero byte makes two texts differ and survives trimming.
 */
#include "runtime/text/fixed_string.h"

namespace rt::text {

bool equal_padded(std::string_view a, std::string_view b) noexcept {
    const std::string_view& longer = a.size() >= b.size() ? a : b;
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    if (a.substr(0, common) != b.substr(0, common)) return false;
    for (std::size_t i = common; i < longer.size(); ++i) {
        if (longer[i] != ' ') return false;
    }
    return true;
}

std::string_view trim_right(std::string_view s) noexcept {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

}  // namespace rt::text
