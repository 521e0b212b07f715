#pragma once
// Our texts are Windows-1252 in memory; the system takes them as UTF-16 through its wide-character
// functions. The conversion is lossless both ways (runtime/text/cp1252.h).

#include <string>
#include <string_view>

#include "runtime/text/cp1252.h"

namespace rt::ui::win32 {

inline std::wstring wide(std::string_view cp1252) {
    const std::u16string u = text::to_utf16(cp1252);
    return std::wstring(u.begin(), u.end());
}

}  // namespace rt::ui::win32
