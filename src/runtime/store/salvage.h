#pragma once
// Salvaging a record file that the store no longer opens because it is cut short or its header is
// damaged (47): the records that still stand whole where the file's layout puts them go into a
// fresh file, and the damaged one is kept beside it. The caller words the outcome.

#include <cstdint>
#include <filesystem>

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
    std::uint64_t saved = 0;      // whole records taken into the fresh file
    std::uint64_t lost = 0;       // records the file held, or claims, that could not be taken
    std::filesystem::path aside;  // where the damaged file now is ("NAME.rpl.abime", -2, ...)
};

// Salvages `file`, a damaged file of `layout`. Its header is believed when it passes its checksum
// and declares these records; else its description must be the layout's, byte for byte, or the
// file must end within the header. The records end where the header says, at the key (keyed
// kind, when the header cannot say) or at the last whole record. They go into a fresh file made
// in a folder of its own beside `file`; the damaged file (with a journal it may have) is then
// renamed "NAME.rpl.abime" (or -2, -3 ... when taken) and the fresh one put in its place.
Salvage salvage(const std::filesystem::path& file, const Layout& layout);

}  // namespace rt::store
