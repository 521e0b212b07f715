#include <windows.h>

#include <string>

#include "runtime/system/clock.h"
#include "runtime/text/cp1252.h"

namespace rt::system {

std::string long_date_pattern() {
    wchar_t buffer[256] = {};
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLONGDATE, buffer, 256);
    if (n <= 1) return std::string(kFrenchLongDatePattern);
    // Characters Windows-1252 cannot hold become '?', as the ANSI form of the call gives them
    // on a Western system; they can stand only in quoted text.
    std::string pattern;
    for (int i = 0; i < n - 1; ++i) {
        const char16_t c = static_cast<char16_t>(buffer[i]);
        auto one = text::from_utf16(std::u16string_view(&c, 1));
        pattern += one ? (*one)[0] : '?';
    }
    return pattern;
}

}  // namespace rt::system
