#pragma once
// A file layer that fails on request, for tests: wraps a real one and makes the N-th call of a
// kind fail, either once (a passing error the store must survive) or as a crash (that call and
// every later one fail, as if the process had died there; a cut write first writes half of its
// bytes), or by throwing std::bad_alloc, as an allocation inside it would. With its folder
// tracked (track_durability), it also keeps what a power cut would leave of it: the N-th call
// can be a power cut, and restore_after_power_cut() then puts the folder into that state. It can
// also run a virtual clock, so that waits are decided without waiting.

#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "runtime/store/file_system.h"

namespace rt::store {

class FaultFileSystem final : public FileSystem {
public:
    enum class Call : std::uint8_t {
        Open,
        Read,
        Write,
        Size,
        Resize,
        Sync,
        Lock,
        Unlock,
        Stat,
        Remove,
        Rename,
        SyncDirectory,
        Replace,    // replace() and hard_link()
        Directory,  // make_directory() and remove_directory()
    };
    static constexpr std::size_t kCallKinds = 14;

    enum class Mode : std::uint8_t {
        Once,      // only that call fails
        Crash,     // that call and every later call of any kind fail
        Cut,       // like Crash; a write first writes the first half of its bytes
        Throw,     // that call throws std::bad_alloc; later calls go through
        PowerCut,  // like Crash; see power_cut()
    };

    explicit FaultFileSystem(std::shared_ptr<FileSystem> inner = nullptr);

    // Makes the `nth` call (1 = the next one) of `kind`, counted from now, fail with `error`.
    void fail(Call kind, int nth, Mode mode = Mode::Once, SysError error = {});
    // From now on, keeps for `folder` what a power cut would leave of it: each file as of its
    // last sync(), the folder's entries as of its last sync_directory(). Taken as durable now.
    void track_durability(const std::filesystem::path& folder);
    // Makes the `nth` call of `kind` a power cut: it fails, and every later call with it. When
    // that call is a sync() or sync_directory(), the first `persisted` changes waiting on that
    // file or folder had reached the disk all the same.
    void power_cut(Call kind, int nth, std::size_t persisted = 0);
    // Makes the `nth` call of `kind` (Sync or SyncDirectory) fail once, as a sync that fails
    // half-way does: the first `persisted` changes waiting on it have reached the disk.
    void fail_sync(Call kind, int nth, std::size_t persisted);
    // Rewrites the tracked folder as the power cut left it (as one now would, when none struck).
    // Only once nothing holds the folder's files open any more: the store and its files are gone.
    void restore_after_power_cut();

    void clear();                // no more failures, counts from zero, not crashed
    int count(Call kind) const;  // calls of `kind` since the last clear()
    bool crashed() const;

    // With a virtual clock, sleep_for() only moves time on (and calls `on_sleep`).
    void use_virtual_clock(std::function<void(std::chrono::milliseconds)> on_sleep = nullptr);

    Result<std::unique_ptr<FileHandle>> open(const std::filesystem::path& path,
                                             const OpenOptions& options) override;
    Result<FileInfo> stat(const std::filesystem::path& path) override;
    SysError remove(const std::filesystem::path& path) override;
    SysError rename_new(const std::filesystem::path& from,
                        const std::filesystem::path& to) override;
    SysError sync_directory(const std::filesystem::path& directory) override;
    SysError replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
    SysError hard_link(const std::filesystem::path& from, const std::filesystem::path& to) override;
    SysError make_directory(const std::filesystem::path& path) override;
    SysError remove_directory(const std::filesystem::path& path) override;
    std::vector<std::string> names_starting(const std::filesystem::path& directory,
                                            std::string_view prefix) override;
    std::chrono::steady_clock::time_point now() override;
    void sleep_for(std::chrono::milliseconds duration) override;
    std::int64_t process_id() override;
    std::string host_name() override;
    Process process_state(std::int64_t pid, std::int64_t made_ns) override;
    std::optional<std::string> process_birth(std::int64_t pid) override;

    struct State;

private:
    std::shared_ptr<FileSystem> inner_;
    std::shared_ptr<State> state_;
};

}  // namespace rt::store
