#pragma once
// What a power cut would leave of one folder, for FaultFileSystem: for every file, its contents
// as of its last sync, and for the folder, its entries (created, removed, renamed) as of its last
// sync. Everything else, every write, size change or entry change since, is lost in a cut. A sync
// that the cut strikes may have made part of what waited on it durable: the first `n` changes,
// in the order they were made.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/store/file_system.h"

namespace rt::store {

class DurableImage {
public:
    // One file, whatever names it goes by.
    struct Node {
        struct Change {
            bool resize = false;
            std::uint64_t offset = 0;  // or the new size
            std::vector<std::byte> bytes;
        };
        std::vector<std::byte> durable;
        std::vector<Change> pending;
    };

    // Starts over from the folder as it is now, all of it taken as durable.
    void track(const std::filesystem::path& folder);
    bool tracking() const { return tracking_; }

    // The file an open that succeeded reached, or nullptr when it lies outside the folder.
    std::shared_ptr<Node> opened(const std::filesystem::path& path,
                                 OpenOptions::Disposition disposition);
    static void wrote(Node& n, std::uint64_t offset, std::span<const std::byte> bytes);
    static void resized(Node& n, std::uint64_t size);
    // Makes the first `count` waiting changes of the file durable (all of them by default).
    static void synced(Node& n, std::size_t count = SIZE_MAX);

    void removed(const std::filesystem::path& path);
    void renamed(const std::filesystem::path& from, const std::filesystem::path& to);
    void folder_synced(const std::filesystem::path& folder, std::size_t count = SIZE_MAX);

    // Rewrites the folder as a power cut now would leave it. Nothing may hold its files open.
    void restore() const;

private:
    struct EntryChange {
        std::string from;  // empty when the entry is new
        std::string to;    // empty when the entry goes
        std::shared_ptr<Node> node;
    };
    bool in_folder(const std::filesystem::path& p, std::string& name) const;

    bool tracking_ = false;
    std::filesystem::path folder_;
    std::map<std::string, std::shared_ptr<Node>> now_;
    std::map<std::string, std::shared_ptr<Node>> durable_;
    std::vector<EntryChange> pending_;
};

}  // namespace rt::store
