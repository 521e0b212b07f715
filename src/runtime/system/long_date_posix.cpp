#include <optional>
#include <string>

#include "runtime/system/clock.h"
#include "runtime/system/user_folders.h"
#include "runtime/text/cp1252.h"

namespace rt::system {

namespace {

// Windows allows 80 characters; a few more bytes leave room for UTF-8 and a line end.
constexpr std::size_t kMaxFileSize = 256;

// One line of UTF-8 text, its line end and a leading byte-order mark removed, in Windows-1252.
std::optional<std::string> pattern_of(std::string bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return std::nullopt;
    }
    if (bytes.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    return text::from_utf8(bytes);
}

}  // namespace

std::string long_date_pattern() {
    if (auto folder = user_config_folder()) {
        if (auto bytes = read_small_file(*folder / "date-longue", kMaxFileSize)) {
            if (auto pattern = pattern_of(std::move(*bytes))) return *pattern;
        }
    }
    return std::string(kFrenchLongDatePattern);
}

}  // namespace rt::system
