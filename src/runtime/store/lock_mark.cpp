#include "runtime/store/lock_mark.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/store/rollback_journal.h"
#include "runtime/store/side_names.h"

namespace rt::store::lock_mark {
namespace {

constexpr std::size_t kMaxMarkSize = 4096;

// Everything that a living holder's work would change.
struct Snapshot {
    bool exists = false;
    std::string content;
    FileInfo mark;
    FileInfo data;
    FileInfo journal;
};

bool same(const FileInfo& a, const FileInfo& b) {
    return a.exists == b.exists && a.size == b.size && a.mtime_ns == b.mtime_ns;
}
bool same(const Snapshot& a, const Snapshot& b) {
    return a.exists == b.exists && a.content == b.content && same(a.mark, b.mark) &&
           same(a.data, b.data) && same(a.journal, b.journal);
}

Result<Snapshot> observe(FileSystem& fs, const std::filesystem::path& data_file) {
    Snapshot s;
    auto content = read(fs, data_file);
    if (!content.ok()) return {content.error, s};
    s.exists = content.value.has_value();
    s.content = content.value.value_or("");
    auto m = fs.stat(path_for(data_file));
    auto d = fs.stat(data_file);
    auto j = fs.stat(journal::path_for(data_file));
    for (const auto* r : {&m, &d, &j}) {
        if (!r->ok()) return {r->error, s};
    }
    s.mark = m.value;
    s.data = d.value;
    s.journal = j.value;
    return {SysError::none(), s};
}

// The holder a mark names, when its text says so.
struct Holder {
    std::int64_t pid = 0;
    std::string host;
    std::string birth;  // FileSystem::process_birth() of the holder; empty in older marks
};

std::optional<Holder> holder_of(const std::string& content) {
    Holder h;
    bool has_pid = false;
    bool has_host = false;
    std::size_t at = 0;
    while (at < content.size()) {
        auto end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(at, end - at);
        at = end + 1;
        // A mark copied or made by hand on Windows may end its lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("pid ", 0) == 0) {
            const std::string digits = line.substr(4);
            if (digits.empty() || digits.size() > 18) return std::nullopt;
            std::int64_t v = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return std::nullopt;
                v = v * 10 + (c - '0');
            }
            h.pid = v;
            has_pid = true;
        } else if (line.rfind("host ", 0) == 0) {
            h.host = line.substr(5);
            has_host = true;
        } else if (line.rfind("birth ", 0) == 0) {
            h.birth = line.substr(6);
        }
    }
    if (!has_pid || !has_host) return std::nullopt;
    return h;
}

enum class HolderIs : std::uint8_t { Alive, Dead, Unknown };

// Whether the holder a mark names runs. A mark of this machine that names its holder's birth
// (pid, and its start as no clock change moves it) is told for sure: alive while that very
// process runs, dead once it has ended or the machine has started again. An older mark (pid and
// host only) is alive while a process of that id runs that started by the mark's time; else,
// like a mark of another machine or one naming no holder, it is judged by stillness alone.
HolderIs judge(FileSystem& fs, const std::string& content, std::int64_t mark_mtime_ns) {
    auto h = holder_of(content);
    if (!h || h->host != fs.host_name()) return HolderIs::Unknown;
    if (!h->birth.empty()) {
        if (auto now = fs.process_birth(h->pid)) {
            return *now == h->birth ? HolderIs::Alive : HolderIs::Dead;
        }
    }
    return fs.process_state(h->pid, mark_mtime_ns) == FileSystem::Process::Alive
               ? HolderIs::Alive
               : HolderIs::Unknown;
}

}  // namespace

std::filesystem::path path_for(const std::filesystem::path& data_file) {
    auto p = data_file;
    p += ".lock";
    return p;
}

std::string make_content(FileSystem& fs) {
    std::random_device rd;
    unsigned long long token = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%016llx", token);
    std::string birth;
    if (auto b = fs.process_birth(fs.process_id()); b && !b->empty()) birth = "birth " + *b + "\n";
    return "rappelette-lock 1\npid " + std::to_string(fs.process_id()) + "\nhost " +
           fs.host_name() + "\n" + birth + "token " + buf + "\n";
}

Result<std::optional<std::string>> read(FileSystem& fs, const std::filesystem::path& data_file) {
    return read_at_path(fs, path_for(data_file));
}

Result<std::optional<std::string>> read_at_path(FileSystem& fs, const std::filesystem::path& mark) {
    OpenOptions o;
    o.read = true;
    o.sharing = false;
    auto f = fs.open(mark, o);
    if (!f.ok()) {
        if (f.error.kind == SysError::Kind::NotFound) return {SysError::none(), std::nullopt};
        return {f.error, std::nullopt};
    }
    std::vector<std::byte> buf(kMaxMarkSize);
    auto r = f.value->read_at(0, buf);
    if (!r.ok()) return {r.error, std::nullopt};
    std::string s(r.value, '\0');
    for (std::size_t i = 0; i < r.value; ++i) s[i] = static_cast<char>(buf[i]);
    return {SysError::none(), std::move(s)};
}

SysError take(FileSystem& fs, const std::filesystem::path& data_file, const std::string& content) {
    const OpenOptions o = side_file(OpenOptions::Disposition::CreateNew);
    const auto path = path_for(data_file);
    auto f = fs.open(path, o);
    if (!f.ok()) return f.error;
    // A mark half made must not stay behind as a lock nobody holds.
    try {
        std::vector<std::byte> bytes(content.size());
        for (std::size_t i = 0; i < content.size(); ++i) {
            bytes[i] = static_cast<std::byte>(content[i]);
        }
        SysError e = f.value->write_at(0, bytes);
        if (e.ok()) e = f.value->sync();
        f.value.reset();
        if (!e.ok()) {
            (void)fs.remove(path);
            return e;
        }
        // The mark is meant to outlive a crash; losing it to a power cut only frees the file
        // early.
        (void)fs.sync_directory(path.parent_path());
    } catch (...) {
        f.value.reset();
        (void)fs.remove(path);
        throw;
    }
    return SysError::none();
}

SysError release(FileSystem& fs, const std::filesystem::path& data_file,
                 const std::string& content) {
    auto now = read(fs, data_file);
    if (!now.ok()) return now.error;
    if (!now.value || *now.value != content) return SysError::none();
    // Between that look and a removal by name, the holder could unlock and someone else lock
    // anew: the fresh mark would go. So the mark is moved aside first, which takes exactly the
    // one that stands, and only what was moved is looked at again.
    const auto mark = path_for(data_file);
    auto aside = mark;
    aside += ".gone-" + std::to_string(fs.process_id()) + "-" + unique_suffix();
    auto e = fs.rename_new(mark, aside);
    if (e.kind == SysError::Kind::NotFound) return SysError::none();
    if (!e.ok()) return e;
    auto moved = read_at_path(fs, aside);
    if (moved.ok() && moved.value && *moved.value == content) {
        auto r = fs.remove(aside);
        if (!r.ok() && r.kind != SysError::Kind::NotFound) return r;
        return SysError::none();
    }
    // Not the mark we were given: it goes back. Should yet another mark stand there by now, that
    // one holds the lock, and the one moved aside has lost it either way.
    auto back = fs.rename_new(aside, mark);
    if (back.kind == SysError::Kind::AlreadyExists) {
        (void)fs.remove(aside);
        return SysError::none();
    }
    if (!back.ok()) return back;
    return moved.ok() ? SysError::none() : moved.error;
}

Result<bool> take_over_if_dead(FileSystem& fs, const std::filesystem::path& data_file) {
    auto snap = observe(fs, data_file);
    if (!snap.ok()) return {snap.error, false};
    if (!snap.value.exists) return {SysError::none(), true};
    if (judge(fs, snap.value.content, snap.value.mark.mtime_ns) != HolderIs::Dead) {
        return {SysError::none(), false};
    }
    if (auto e = release(fs, data_file, snap.value.content); !e.ok()) return {e, false};
    auto after = read(fs, data_file);
    if (!after.ok()) return {after.error, false};
    return {SysError::none(), !after.value.has_value()};
}

Result<bool> take_over_when_still(FileSystem& fs, const std::filesystem::path& data_file,
                                  Patience patience) {
    const auto start = fs.now();
    const auto deadline = start + patience.at_most;
    auto snap = observe(fs, data_file);
    if (!snap.ok()) return {snap.error, false};
    auto still_since = start;
    for (;;) {
        if (!snap.value.exists) return {SysError::none(), true};
        const auto now = fs.now();
        if (now - still_since >= patience.still_for &&
            judge(fs, snap.value.content, snap.value.mark.mtime_ns) != HolderIs::Alive) {
            // Abandoned. Remove it only if it is still the very mark we watched; a removal that
            // fails this instant (someone reading the mark) is tried again at the next look.
            (void)release(fs, data_file, snap.value.content);
            auto again = observe(fs, data_file);
            if (!again.ok()) return {again.error, false};
            if (!again.value.exists) return {SysError::none(), true};
            if (!same(again.value, snap.value)) {
                snap = again;
                still_since = fs.now();
                continue;
            }
        }
        if (now >= deadline) return {SysError::none(), false};
        auto step = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1), deadline - now));
        fs.sleep_for(step);
        auto next = observe(fs, data_file);
        if (!next.ok()) return {next.error, false};
        if (!same(next.value, snap.value)) {
            snap = next;
            still_since = fs.now();
        }
    }
}

}  // namespace rt::store::lock_mark
