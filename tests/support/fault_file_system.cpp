/*
 * Wraps another file layer and can make its calls fail on plan. A counted call first goes through
 * State::enter(), which counts it and decides whether it fails; if it passes, the inner layer does
 * the work, and a tracked change is reported to the DurableImage only once that has succeeded. The
 * file system and its open handles share one State, so a crash struck through one of them stops
 * the others too. Plans are stored as absolute counts, worked out from the count at the time of
 * planning.
 */
#include "support/fault_file_system.h"

#include <new>
#include <vector>

#include "support/fault_durability.h"

namespace rt::store {

struct FaultFileSystem::State {
    struct Planned {
        Call kind;
        int at;  // the count of `kind` at which to fail
        Mode mode;
        SysError error;
        std::size_t persisted = 0;  // a sync that fails: what reached the disk all the same
    };
    // How the call that struck is to fail.
    struct Strike {
        Mode mode = Mode::Once;
        std::size_t persisted = 0;
    };
    // Indexed by the value of Call, so kCallKinds has to grow with that enum or the last kinds
    // would index past the end.
    std::array<int, kCallKinds> counts{};
    std::vector<Planned> planned;
    bool crashed = false;
    SysError crash_error;
    bool virtual_clock = false;
    std::chrono::steady_clock::time_point virtual_now{};
    std::function<void(std::chrono::milliseconds)> on_sleep;
    DurableImage image;

    // Counts the call; gives the error it must fail with, and how (a cut write, a power cut).
    SysError enter(Call kind, Strike* strike = nullptr) {
        int& c = counts[static_cast<std::size_t>(kind)];
        // Counted before the crash check, so count() includes calls that were refused after a
        // crash.
        ++c;
        if (crashed) return crash_error;
        for (auto it = planned.begin(); it != planned.end(); ++it) {
            // The match is exact. When two plans name the same call, the first in the list strikes
            // and the other is passed over for good, since the count has moved on.
            if (it->kind != kind || it->at != c) continue;
            SysError e = it->error;
            // An error that reads as ok would let the call through, so a plan made without one
            // gets a generic failure.
            if (e.ok()) {
                e.kind = SysError::Kind::Other;
                e.code = 5;
                e.text = "Injected failure";
            }
            if (it->mode == Mode::Throw) {
                planned.erase(it);
                throw std::bad_alloc();
            }
            // Crash, Cut and PowerCut all end here. The error is kept, and each later call gets
            // the same one.
            if (it->mode != Mode::Once) {
                crashed = true;
                crash_error = e;
            }
            // Has to be filled before the erase, which invalidates `it`.
            if (strike) *strike = {it->mode, it->persisted};
            planned.erase(it);
            return e;
        }
        return SysError::none();
    }
};

namespace {

using Call = FaultFileSystem::Call;

// A handle that asks State before it passes a call on. node_ is null when the file lies outside
// the tracked folder or nothing is tracked; faults still strike then, but no change is recorded.
class FaultHandle final : public FileHandle {
public:
    FaultHandle(std::unique_ptr<FileHandle> inner, std::shared_ptr<FaultFileSystem::State> s,
                std::shared_ptr<DurableImage::Node> node)
        : inner_(std::move(inner)), s_(std::move(s)), node_(std::move(node)) {}

    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> out) override {
        if (auto e = s_->enter(Call::Read); !e.ok()) return {e, 0};
        return inner_->read_at(offset, out);
    }
    SysError write_at(std::uint64_t offset, std::span<const std::byte> data) override {
        FaultFileSystem::State::Strike strike;
        if (auto e = s_->enter(Call::Write, &strike); !e.ok()) {
            if (strike.mode == FaultFileSystem::Mode::Cut) {
                // Rounds down: 7 bytes leave 3 written, and 1 byte leaves none. The half goes to
                // the real file but only waits in the image, so a cut still loses it unless a sync
                // came through. The caller gets the error either way.
                auto half = data.first(data.size() / 2);
                if (inner_->write_at(offset, half).ok() && node_) {
                    DurableImage::wrote(*node_, offset, half);
                }
            }
            return e;
        }
        auto e = inner_->write_at(offset, data);
        // Recorded only after the inner write succeeded, so the image does not hold bytes that the
        // layer below reported as failed.
        if (e.ok() && node_) DurableImage::wrote(*node_, offset, data);
        return e;
    }
    Result<std::uint64_t> size() override {
        if (auto e = s_->enter(Call::Size); !e.ok()) return {e, 0};
        return inner_->size();
    }
    SysError resize(std::uint64_t size) override {
        if (auto e = s_->enter(Call::Resize); !e.ok()) return e;
        auto e = inner_->resize(size);
        if (e.ok() && node_) DurableImage::resized(*node_, size);
        return e;
    }
    SysError sync() override {
        // enter() fills the strike only for the call that a plan hits. A sync refused because of
        // an earlier crash keeps `persisted` at 0, so nothing more becomes durable after the
        // crash.
        FaultFileSystem::State::Strike strike;
        if (auto e = s_->enter(Call::Sync, &strike); !e.ok()) {
            if (node_) DurableImage::synced(*node_, strike.persisted);
            return e;
        }
        auto e = inner_->sync();
        if (e.ok() && node_) DurableImage::synced(*node_);
        return e;
    }
    SysError try_lock(bool exclusive) override {
        if (auto e = s_->enter(Call::Lock); !e.ok()) return e;
        return inner_->try_lock(exclusive);
    }
    SysError unlock() override {
        if (auto e = s_->enter(Call::Unlock); !e.ok()) return e;
        return inner_->unlock();
    }
    Identity identity() override { return inner_->identity(); }

private:
    std::unique_ptr<FileHandle> inner_;
    std::shared_ptr<FaultFileSystem::State> s_;
    std::shared_ptr<DurableImage::Node> node_;
};

}  // namespace

FaultFileSystem::FaultFileSystem(std::shared_ptr<FileSystem> inner)
    : inner_(inner ? std::move(inner) : platform_file_system()),
      state_(std::make_shared<State>()) {}

void FaultFileSystem::fail(Call kind, int nth, Mode mode, SysError error) {
    // After 3 writes, an `nth` of 2 strikes the 5th. An `nth` of 0 never strikes, as that count
    // has already been passed.
    int at = state_->counts[static_cast<std::size_t>(kind)] + nth;
    state_->planned.push_back({kind, at, mode, std::move(error)});
}

// A handle gets its node when it is opened, so changes through files opened before this call are
// not recorded.
void FaultFileSystem::track_durability(const std::filesystem::path& folder) {
    state_->image.track(folder);
}

void FaultFileSystem::power_cut(Call kind, int nth, std::size_t persisted) {
    int at = state_->counts[static_cast<std::size_t>(kind)] + nth;
    // The empty error is replaced by the generic one in enter(). `persisted` has an effect only
    // when the call is a sync of a file or of the folder.
    state_->planned.push_back({kind, at, Mode::PowerCut, {}, persisted});
}

void FaultFileSystem::fail_sync(Call kind, int nth, std::size_t persisted) {
    int at = state_->counts[static_cast<std::size_t>(kind)] + nth;
    state_->planned.push_back({kind, at, Mode::Once, {}, persisted});
}

// Works on the disk directly and so runs even while crashed. It does not lift the crash: clear()
// is needed before calls go through again.
void FaultFileSystem::restore_after_power_cut() { state_->image.restore(); }

// Plans go together with the counts because their `at` is an absolute count and would strike at
// the wrong call after a reset. The durability image and the virtual clock are left as they are.
void FaultFileSystem::clear() {
    state_->counts.fill(0);
    state_->planned.clear();
    state_->crashed = false;
}

int FaultFileSystem::count(Call kind) const {
    return state_->counts[static_cast<std::size_t>(kind)];
}

bool FaultFileSystem::crashed() const { return state_->crashed; }

void FaultFileSystem::use_virtual_clock(std::function<void(std::chrono::milliseconds)> on_sleep) {
    state_->virtual_clock = true;
    // The same start for each run, whatever the real clock says, with an hour of room above the
    // epoch for code that subtracts a wait from now().
    state_->virtual_now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    state_->on_sleep = std::move(on_sleep);
}

Result<std::unique_ptr<FileHandle>> FaultFileSystem::open(const std::filesystem::path& path,
                                                          const OpenOptions& options) {
    if (auto e = state_->enter(Call::Open); !e.ok()) return {e, nullptr};
    auto r = inner_->open(path, options);
    if (!r.ok()) return r;
    // Comes after the open has succeeded, since the image may read the file's present contents
    // from disk here.
    auto node = state_->image.opened(path, options.disposition);
    return {SysError::none(),
            std::make_unique<FaultHandle>(std::move(r.value), state_, std::move(node))};
}

Result<FileInfo> FaultFileSystem::stat(const std::filesystem::path& path) {
    if (auto e = state_->enter(Call::Stat); !e.ok()) return {e, FileInfo{}};
    return inner_->stat(path);
}

SysError FaultFileSystem::remove(const std::filesystem::path& path) {
    if (auto e = state_->enter(Call::Remove); !e.ok()) return e;
    auto e = inner_->remove(path);
    if (e.ok()) state_->image.removed(path);
    return e;
}

SysError FaultFileSystem::rename_new(const std::filesystem::path& from,
                                     const std::filesystem::path& to) {
    if (auto e = state_->enter(Call::Rename); !e.ok()) return e;
    auto e = inner_->rename_new(from, to);
    if (e.ok()) state_->image.renamed(from, to);
    return e;
}

SysError FaultFileSystem::sync_directory(const std::filesystem::path& directory) {
    // As in the handle's sync(): the default strike, with `persisted` at 0, is what a call refused
    // after a crash passes on.
    State::Strike strike;
    if (auto e = state_->enter(Call::SyncDirectory, &strike); !e.ok()) {
        state_->image.folder_synced(directory, strike.persisted);
        return e;
    }
    auto e = inner_->sync_directory(directory);
    if (e.ok()) state_->image.folder_synced(directory);
    return e;
}

// A power cut is not modelled for these (the repair's folder lies outside the tracked one): they
// fail on request, and count.
SysError FaultFileSystem::replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    if (auto e = state_->enter(Call::Replace); !e.ok()) return e;
    return inner_->replace(from, to);
}

SysError FaultFileSystem::hard_link(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
    if (auto e = state_->enter(Call::Replace); !e.ok()) return e;
    return inner_->hard_link(from, to);
}

SysError FaultFileSystem::make_directory(const std::filesystem::path& path) {
    if (auto e = state_->enter(Call::Directory); !e.ok()) return e;
    return inner_->make_directory(path);
}

SysError FaultFileSystem::remove_directory(const std::filesystem::path& path) {
    if (auto e = state_->enter(Call::Directory); !e.ok()) return e;
    return inner_->remove_directory(path);
}

// Has no Call kind, so it is not counted and cannot be planned to fail on its own.
std::vector<std::string> FaultFileSystem::names_starting(const std::filesystem::path& directory,
                                                         std::string_view prefix) {
    // A process that died here lists nothing more either.
    if (state_->crashed) return {};
    return inner_->names_starting(directory, prefix);
}

std::chrono::steady_clock::time_point FaultFileSystem::now() {
    return state_->virtual_clock ? state_->virtual_now : inner_->now();
}

void FaultFileSystem::sleep_for(std::chrono::milliseconds duration) {
    if (!state_->virtual_clock) return inner_->sleep_for(duration);
    // Time moves before the callback runs, so on_sleep already sees the end of the wait in now().
    state_->virtual_now += duration;
    if (state_->on_sleep) state_->on_sleep(duration);
}

// The process and host queries pass straight through, uncounted, and still answer after a crash.
std::int64_t FaultFileSystem::process_id() { return inner_->process_id(); }
std::string FaultFileSystem::host_name() { return inner_->host_name(); }
FileSystem::Process FaultFileSystem::process_state(std::int64_t pid, std::int64_t made_ns) {
    return inner_->process_state(pid, made_ns);
}
std::optional<std::string> FaultFileSystem::process_birth(std::int64_t pid) {
    return inner_->process_birth(pid);
}

}  // namespace rt::store
