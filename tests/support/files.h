#pragma once
// Reading the real files a test made or a program wrote.

#include <filesystem>
#include <string>

namespace testsupport {

// The whole file, byte for byte; "" when it cannot be read.
std::string read_whole_file(const std::filesystem::path& file);

}  // namespace testsupport
