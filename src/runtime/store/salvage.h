#pragma once
// Salvaging a record file that the store no longer opens because it is cut short or its header is
// damaged (47): the records that still stand whole where the file's layout puts them go into a
// fresh file, and the damaged one is kept beside it. The caller words the outcome.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/store/file_system.h"
#include "runtime/store/store.h"

namespace rt::store {

struct Salvage {
    enum class Outcome : std::uint8_t {
        Replaced,    // the fresh file stands in place; the damaged one is at `aside`
        Unreadable,  // the damaged file cannot be read; nothing was changed
        NotOurs,     // no damaged file of the layout (see `not_ours`); nothing was changed
        Failed,      // a step went wrong (see `step`); the damaged file stands as it was
    };
    // Why the file is no damaged file of the layout.
    enum class NotOurs : std::uint8_t {
        None,
        OtherRecords,  // its header, believed, declares other records
        Unknown,       // neither its header nor its description are the layout's
    };
    // The step that went wrong.
    enum class Step : std::uint8_t {
        None,
        WorkFolder,   // the folder of the fresh file cannot be made
        CreateFresh,  // the fresh file cannot be created
        ReadDamaged,  // the damaged file no longer reads
        WriteFresh,   // the fresh file cannot be written
        SetAside,     // the damaged file cannot be renamed (open elsewhere, or a protected folder)
        PutInPlace,   // the fresh file cannot take the damaged one's place
    };

    Outcome outcome = Outcome::Failed;
    NotOurs not_ours = NotOurs::None;
    Step step = Step::None;
    std::uint64_t saved = 0;  // whole records taken into the fresh file
    std::uint64_t lost = 0;   // records the file held, or claims, that could not be taken
    std::uint64_t blank = 0;  // keyed records of nothing but zero bytes, left out (no events)
    // Bytes of the damaged file past the records taken that are not its key: they may have held
    // records, and are only in the damaged file kept at `aside`.
    std::uint64_t unaccounted = 0;
    bool claim_not_held = false;  // the header claims records the file's bytes cannot all be
    std::filesystem::path aside;  // where the damaged file now is ("NAME.rpl.abime", -2, ...)
};

// Salvages `file`, a damaged file of `layout`. Its header is believed when it passes its checksum,
// declares these records and its record count accounts for the file's bytes; else its
// description must be the layout's, byte for byte, or the file must end within the header. The
// records end where the header says, at the key (keyed kind, when the header cannot say or says
// fewer records than stand before the key) or at the last whole record; keyed records of zero
// bytes only are left out. They go into a fresh file made in a folder of its own beside `file`
// (".reparation-NAME-PID-XXXXXXXX"); the damaged file is then kept under a second name,
// "NAME.rpl.abime" (or -2, -3 ... when taken), by a link or a copy, a journal beside it moves to
// that name plus ".journal", and the fresh file is renamed over `file` in one step: a repair cut
// anywhere leaves `file` standing, damaged or repaired. `fs` defaults to the platform's.
Salvage salvage(const std::filesystem::path& file, const Layout& layout,
                std::shared_ptr<FileSystem> fs = nullptr);

// What repairs cut short left beside `file` (the data file of `layout_name`): their folders are
// removed once the process that made them is gone, and when `file` is missing (a repair of an
// earlier version was cut between its two renames) but a damaged copy stands set aside and the
// folder holds a fresh file that opens whole, that file is put in place first.
struct RepairsTidied {
    bool finished = false;  // a fresh file was put in place of a missing `file`
};
RepairsTidied tidy_repairs(const std::shared_ptr<FileSystem>& fs, const std::filesystem::path& file,
                           const Layout& layout);

// The names beside `file` that a repair keeps or works in: the damaged copies set aside
// ("NAME.rpl.abime", "-2" ...) and repair folders. A missing `file` with any of them is not an
// empty agenda: the programs say so instead of showing nothing.
std::vector<std::string> repair_remains(FileSystem& fs, const std::filesystem::path& file);

}  // namespace rt::store
