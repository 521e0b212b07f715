/*
 * Gives the fuzz targets a disk area, a store file layer without syncs, a cutter for their input
 * and a check that aborts. The scratch path is made on first use and kept in a static, so a
 * process works in one folder from input to input. The file layer wraps the platform's and hands
 * out wrapped handles in turn, which is how a handle's sync() is skipped as well as a directory's.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzzsupport {

namespace fs = std::filesystem;
using rt::store::FileHandle;
using rt::store::FileSystem;
using rt::store::OpenOptions;
using rt::store::Result;
using rt::store::SysError;

namespace {

fs::path make_scratch_folder() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is unset or relative gives way to /tmp. mkdtemp() writes the chosen name over
    // the X's, so the pattern has to be a string of our own.
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/rappelette-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

void remove_scratch_folder() {
    std::error_code ec;
    fs::remove_all(scratch_folder(), ec);
}

class UnsyncedHandle final : public FileHandle {
public:
    explicit UnsyncedHandle(std::unique_ptr<FileHandle> inner) : inner_(std::move(inner)) {}
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> out) override {
        return inner_->read_at(offset, out);
    }
    SysError write_at(std::uint64_t offset, std::span<const std::byte> data) override {
        return inner_->write_at(offset, data);
    }
    Result<std::uint64_t> size() override { return inner_->size(); }
    SysError resize(std::uint64_t size) override { return inner_->resize(size); }
    SysError sync() override { return SysError::none(); }
    SysError try_lock(bool exclusive) override { return inner_->try_lock(exclusive); }
    SysError unlock() override { return inner_->unlock(); }

private:
    std::unique_ptr<FileHandle> inner_;
};

class UnsyncedFileSystem final : public FileSystem {
public:
    Result<std::unique_ptr<FileHandle>> open(const fs::path& path,
                                             const OpenOptions& options) override {
        auto r = inner_->open(path, options);
        // A failed open passes through with its error, and there is no handle to wrap.
        if (r.ok()) r.value = std::make_unique<UnsyncedHandle>(std::move(r.value));
        return r;
    }
    Result<rt::store::FileInfo> stat(const fs::path& path) override { return inner_->stat(path); }
    SysError remove(const fs::path& path) override { return inner_->remove(path); }
    SysError rename_new(const fs::path& from, const fs::path& to) override {
        return inner_->rename_new(from, to);
    }
    SysError sync_directory(const fs::path&) override { return SysError::none(); }
    std::chrono::steady_clock::time_point now() override { return inner_->now(); }
    void sleep_for(std::chrono::milliseconds duration) override { inner_->sleep_for(duration); }
    std::int64_t process_id() override { return inner_->process_id(); }
    std::string host_name() override { return inner_->host_name(); }

private:
    std::shared_ptr<FileSystem> inner_ = rt::store::platform_file_system();
};

}  // namespace

const fs::path& scratch_folder() {
    static const fs::path folder = [] {
        fs::path p = make_scratch_folder();
        std::atexit(remove_scratch_folder);
        return p;
    }();
    return folder;
}

void empty_scratch_folder() {
    std::error_code ec;
    // The entries go but the folder stays, so the path held by scratch_folder() remains good.
    for (const auto& entry : fs::directory_iterator(scratch_folder(), ec)) {
        fs::remove_all(entry.path(), ec);
    }
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One test covers the open too: a stream that failed to open also fails its write.
    check(static_cast<bool>(out), "the scratch folder cannot be written");
}

std::shared_ptr<FileSystem> unsynced_file_system() {
    static const auto layer = std::make_shared<UnsyncedFileSystem>();
    return layer;
}

void check(bool ok, std::string_view what) {
    if (ok) return;
    // A string_view need not end in a zero byte, hence the length given to the format.
    std::fprintf(stderr, "promise broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

std::uint8_t Reader::byte() {
    // A spent input reads as zeros, so an input of any length gives a target all its numbers.
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
}

std::uint32_t Reader::u32() {
    std::uint32_t v = 0;
    // Low byte first: 01 02 00 00 gives 1 + 2 * 256 = 513.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{byte()} << (8 * i);
    return v;
}

std::span<const std::uint8_t> Reader::piece() {
    // min() takes size_ by reference, so it sees what is left after u32() has used the prefix. Ten
    // bytes whose prefix says 100 give a piece of six.
    const std::size_t n = std::min<std::size_t>(u32(), size_);
    std::span<const std::uint8_t> p(data_, n);
    data_ += n;
    size_ -= n;
    return p;
}

std::span<const std::uint8_t> Reader::rest() {
    std::span<const std::uint8_t> p(data_, size_);
    data_ += size_;
    size_ = 0;
    return p;
}

}  // namespace fuzzsupport
