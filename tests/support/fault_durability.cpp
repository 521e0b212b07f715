/*
 * Keeps two maps of one folder, the entries as they stand now and those a cut would leave, both
 * pointing at shared nodes. A write or resize queues on its node, an entry change queues on the
 * folder, and a sync folds the front of the matching queue into the durable side, which restore()
 * writes back to disk. Contents and entries become durable separately: a new file that was synced
 * is still lost if its folder was not. track() has to come first, because until then no path
 * matches.
 */
#include "support/fault_durability.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "support/files.h"

namespace rt::store {
namespace {

std::vector<std::byte> read_file(const std::filesystem::path& p) {
    const std::string chars = testsupport::read_whole_file(p);
    std::vector<std::byte> out(chars.size());
    std::transform(chars.begin(), chars.end(), out.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return out;
}

void apply_change(std::vector<std::byte>& bytes, const DurableImage::Node::Change& c) {
    if (c.resize) {
        // Shrinking drops the tail for good, so 8 bytes resized to 4 and then back to 8 end in
        // four zeros, not in the old bytes.
        bytes.resize(static_cast<std::size_t>(c.offset), std::byte{0});
        return;
    }
    const auto end = static_cast<std::size_t>(c.offset) + c.bytes.size();
    // Only ever grows here, as a write inside the file must not shorten it. With 4 bytes held, a
    // 2-byte write at offset 10 gives 12 bytes, and 4 to 9 read as zero.
    if (bytes.size() < end) bytes.resize(end, std::byte{0});
    std::copy(c.bytes.begin(), c.bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
}

}  // namespace

void DurableImage::track(const std::filesystem::path& folder) {
    tracking_ = true;
    folder_ = folder.lexically_normal();
    now_.clear();
    durable_.clear();
    pending_.clear();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
        if (!e.is_regular_file()) continue;
        auto n = std::make_shared<Node>();
        n->durable = read_file(e.path());
        const auto name = e.path().filename().string();
        // Both maps share the node, so a later sync of its contents shows on the durable side
        // without touching that map.
        now_[name] = n;
        durable_[name] = n;
    }
}

bool DurableImage::in_folder(const std::filesystem::path& p, std::string& name) const {
    if (!tracking_) return false;
    const auto normal = p.lexically_normal();
    // The comparison is on normalized text alone: a relative path does not match a folder tracked
    // by its absolute path, and a file in a subfolder does not match either.
    if (normal.parent_path() != folder_) return false;
    name = normal.filename().string();
    return true;
}

std::shared_ptr<DurableImage::Node> DurableImage::opened(const std::filesystem::path& path,
                                                         OpenOptions::Disposition disposition) {
    std::string name;
    if (!in_folder(path, name)) return nullptr;
    auto it = now_.find(name);
    // A known name keeps its node, so handles opened on it queue into one list in call order;
    // CreateNew gets a fresh node instead. Truncation is queued as a resize to 0, so the old
    // contents survive a cut until the next sync.
    if (it != now_.end() && disposition != OpenOptions::Disposition::CreateNew) {
        if (disposition == OpenOptions::Disposition::CreateTruncate) resized(*it->second, 0);
        return it->second;
    }
    auto n = std::make_shared<Node>();
    if (disposition == OpenOptions::Disposition::OpenExisting) {
        // Made behind this layer's back (another process): what it wrote counts as durable.
        n->durable = read_file(path);
        durable_[name] = n;
    } else {
        // The empty `from` marks a creation. The name reaches durable_ only through
        // folder_synced().
        pending_.push_back({"", name, n});
    }
    now_[name] = n;
    return n;
}

void DurableImage::wrote(Node& n, std::uint64_t offset, std::span<const std::byte> bytes) {
    // The bytes are copied because the caller's buffer may change before the sync that applies
    // them.
    n.pending.push_back({false, offset, std::vector<std::byte>(bytes.begin(), bytes.end())});
}

void DurableImage::resized(Node& n, std::uint64_t size) { n.pending.push_back({true, size, {}}); }

void DurableImage::synced(Node& n, std::size_t count) {
    // Clamping lets the SIZE_MAX default mean all. Changes are applied oldest first, since a later
    // one may overlap an earlier one; with 5 waiting and a count of 2, the last 3 stay queued.
    count = std::min(count, n.pending.size());
    for (std::size_t i = 0; i < count; ++i) apply_change(n.durable, n.pending[i]);
    n.pending.erase(n.pending.begin(), n.pending.begin() + static_cast<std::ptrdiff_t>(count));
}

void DurableImage::removed(const std::filesystem::path& path) {
    std::string name;
    if (!in_folder(path, name)) return;
    now_.erase(name);
    // durable_ still holds the name, so a cut before the folder's sync brings the file back with
    // its last synced contents.
    pending_.push_back({name, "", nullptr});
}

void DurableImage::renamed(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::string a, b;
    if (!in_folder(from, a) || !in_folder(to, b)) return;
    auto it = now_.find(a);
    if (it == now_.end()) return;
    auto n = it->second;
    now_.erase(it);
    now_[b] = n;
    pending_.push_back({a, b, n});
}

void DurableImage::folder_synced(const std::filesystem::path& folder, std::size_t count) {
    if (!tracking_ || folder.lexically_normal() != folder_) return;
    count = std::min(count, pending_.size());
    // Replays entry changes in order. If "a" was created and then renamed to "b", a count of 1
    // leaves "a" durable and a count of 2 leaves only "b".
    for (std::size_t i = 0; i < count; ++i) {
        const auto& c = pending_[i];
        // A rename moves the entry as one: it is made durable whole or not at all.
        std::shared_ptr<Node> n = c.node;
        if (!c.from.empty()) {
            auto it = durable_.find(c.from);
            if (it != durable_.end()) {
                if (!n) n = it->second;
                durable_.erase(it);
            }
        }
        if (!c.to.empty() && n) durable_[c.to] = n;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
}

// Changes the disk only; the maps and queues stay as they are until track() starts a new record.
void DurableImage::restore() const {
    if (!tracking_) return;
    std::error_code ec;
    // The names are collected first because it is unspecified whether a running directory iterator
    // notices files removed under it.
    std::vector<std::filesystem::path> present;
    for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
        if (e.is_regular_file()) present.push_back(e.path());
    }
    // A file that the cut leaves under its name is rewritten in place: it stays the same file on
    // the disk (its identity, which journals are tied to), as it would after a real power cut.
    for (const auto& p : present) {
        if (!durable_.contains(p.filename().string())) std::filesystem::remove(p, ec);
    }
    for (const auto& [name, node] : durable_) {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(node->durable.data()),
                  static_cast<std::streamsize>(node->durable.size()));
    }
}

}  // namespace rt::store
