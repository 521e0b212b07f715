#pragma once
// The agenda EPHEMERI and the settings RAPPELS of one folder, opened the way the editor must open
// them next to a running reminder: reading shares everything; writing asks for read and write
// access and lets others do the same (42h), so that it fails at once, rather than waits, while
// the reminder's scan holds the agenda against writers (22h). A missing file is created empty for
// writing; reading never creates one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "data/globales.h"
#include "messages.h"
#include "runtime/store/store.h"

namespace agenda {

enum class Access { Read, Write };

inline constexpr std::uint8_t kModeRead = 0x40;   // read only, others may read and write
inline constexpr std::uint8_t kModeWrite = 0x42;  // read and write, others may read and write

class AgendaFiles {
public:
    explicit AgendaFiles(const std::filesystem::path& folder);
    AgendaFiles(const AgendaFiles&) = delete;
    AgendaFiles& operator=(const AgendaFiles&) = delete;

    // The record buffers the two files are bound to.
    rappelette::AGE_Enregistrement age;
    rappelette::RAP_Enregistrement rap;

    rt::store::Store& store() { return store_; }
    rt::store::File& agenda() { return agenda_; }
    rt::store::File& settings() { return settings_; }

    // Opens the file, for writing creating it when missing; false after telling the user why.
    // A missing file opened for reading is told as a note (there is none yet, and how to start
    // one); missing() then says so, for the command to decide whether that is a failure.
    bool open_agenda(Access access, Messages& msg);
    bool open_settings(Access access, Messages& msg);
    bool missing() const { return missing_; }
    // The note for a file that is not there yet.
    // How the editor opens both files (see the store's OpenPolicy).
    static rt::store::OpenPolicy open_policy();
    // When `file` is missing but a repair left a damaged copy or its folder beside it: a warning
    // naming them (that is no empty file), and true.
    bool warn_repair_remains(const rt::store::File& file, Messages& msg);
    void note_missing(const rt::store::File& file, Messages& msg);

    // Walks the agenda in record or key order, calling `each` with `age` filled and the record's
    // number; false (after telling the user) when a read fails.
    bool walk(rt::store::Order order, Messages& msg,
              const std::function<bool(std::int32_t record)>& each);

    // Walks the agenda in record order a piece at a time (File::next_piece): `each` gets the
    // records where they stand and takes into `age` (agenda().take(n)) those it wants whole;
    // false (after telling the user, as walk() tells it) when a read fails.
    bool walk_pieces(Messages& msg, const std::function<bool(const rt::store::File::Piece&)>& each);

    // Record 1 of the settings (open for writing): read under their lock, so that what the
    // reminder has just written there is seen, changed in `rap` by `change` (told whether the
    // record was there), and written back. False after telling the user why; `when_locked` is
    // the message when the reminder holds the lock. The settings are closed in every case.
    bool rewrite_settings(Messages& msg, std::string_view when_locked,
                          const std::function<void(bool existed)>& change);
    // The same for record `number` (1 or 2) of the settings. A record 2 is written after a
    // record 1: an empty file first gets a blank record 1 (no re-check, as an empty file means).
    bool rewrite_settings(std::int32_t number, Messages& msg, std::string_view when_locked,
                          const std::function<void(bool existed)>& change);

    // "EPHEMERI" or "RAPPELS" when `target` is one of the store's own files for them (the record
    // file, its rollback journal, its lock mark, the image of a file being created); else empty.
    // Writing anything else there would destroy the agenda or its settings.
    std::string_view owner_of(const std::filesystem::path& target);

    // "EPHEMERI" / "RAPPELS", the names messages use.
    static constexpr std::string_view kAgendaName = "EPHEMERI";
    static constexpr std::string_view kSettingsName = "RAPPELS";

    // The store's last error, for a message: "code 5, accès refusé".
    std::string last_error() const;
    // The same after an operation on `file` failed, but what stands in the way when something
    // does (a folder in its place, a permission refused...: see what_prevents).
    std::string last_error(const rt::store::File& file, bool write) const;

private:
    bool open(rt::store::File& file, std::string_view name, Access access, Messages& msg);
    // set(order) for a walk, or false after telling why it cannot start.
    bool start_walk(rt::store::Order order, Messages& msg);
    // Whether the last read of a walk succeeded; else false after telling the user.
    bool read_on(Messages& msg);

    rt::store::Store store_;
    bool missing_ = false;
    rt::store::File agenda_;
    rt::store::File settings_;
};

}  // namespace agenda
