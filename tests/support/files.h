#pragma once
// Reading the real files a test made or a program wrote.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The whole file, byte for byte; "" when it cannot be read.
std::string read_whole_file(const std::filesystem::path& file);
// The same as bytes, for tests that take a file's format apart; empty when it cannot be read.
std::vector<std::byte> read_file_bytes(const std::filesystem::path& file);
// Makes `file` hold exactly `bytes` (made, or emptied first).
void write_file_bytes(const std::filesystem::path& file, const std::vector<std::byte>& bytes);

}  // namespace testsupport
