/*
 * Reads and writes whole files in binary mode, so that line endings and zero bytes come through
 * unchanged, without reporting errors to the caller.
 */
#include "support/files.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::byte> read_file_bytes(const std::filesystem::path& file) {
    const std::string raw = read_whole_file(file);
    std::vector<std::byte> out(raw.size());
    // The check keeps memcpy away from the null pointer that an empty vector's data() may return.
    if (!raw.empty()) std::memcpy(out.data(), raw.data(), raw.size());
    return out;
}

void write_file_bytes(const std::filesystem::path& file, const std::vector<std::byte>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
