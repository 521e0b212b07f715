// The order of the files a greeting tries, shared by every sound backend.

#include <string>

#include "runtime/sound/sound.h"
#include "runtime/text/cp1252.h"

namespace rt::sound {

namespace {

// A path built from a plain std::string is read in the ANSI code page on Windows; char8_t marks
// the bytes as UTF-8.
std::filesystem::path from_utf8_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

std::vector<std::filesystem::path> files_to_try(std::string_view cp1252_name) {
    std::vector<std::filesystem::path> files;
    const std::string name = text::to_utf8(cp1252_name);
    // An empty name, or one with a NUL that would cut the path short, leaves only the chime to
    // try.
    if (!name.empty() && name.find('\0') == std::string::npos) {
        files.push_back(from_utf8_path(name));
    }
    if (auto chime = installed_chime()) {
        // Compares spelling only: a relative name for the chime still gives two entries.
        if (files.empty() || files.front() != *chime) files.push_back(std::move(*chime));
    }
    return files;
}

std::string shown_path(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string note_line(std::string_view what) {
    std::string line = "ravelot : son : ";
    line += what;
    line += '\n';
    return line;
}

}  // namespace rt::sound
