#pragma once
// What the fuzz targets share: a scratch folder of their own for the store's files, a file layer
// that skips the syncs (durability is not under test here, and a sync per write would cost most
// of the run's time), and a check that stops the run with a message libFuzzer keeps.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "runtime/store/file_system.h"

namespace fuzzsupport {

// A folder of this process's own, emptied before each input and removed at exit.
const std::filesystem::path& scratch_folder();
void empty_scratch_folder();
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The platform's file layer, its syncs made no-ops.
std::shared_ptr<rt::store::FileSystem> unsynced_file_system();

// Aborts with `what` when `ok` is false: a broken promise is a finding like a crash.
void check(bool ok, std::string_view what);

// The input cut into pieces: a little-endian length prefix, then that many bytes (fewer at the
// end).
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::span<const std::uint8_t> piece();
    std::span<const std::uint8_t> rest();
    std::uint8_t byte();
    std::uint32_t u32();

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzzsupport
