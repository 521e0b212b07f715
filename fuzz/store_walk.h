#pragma once
// Opening and walking a record file found in the scratch folder, as the reminder and the editor
// do, checking what the store promises of every file it accepts.

#include <cstdint>
#include <span>

#include "runtime/store/store.h"

namespace fuzzsupport {

// Opens the file of `layout` for reading; on a damaged key, rebuilds it and opens again. A file
// that opens is walked in record order (and key order for the keyed kind), read by number, then
// opened for writing and changed (put, add, erase), and must open again with what was written.
// Gives the code of the first open.
int open_and_walk(const rt::store::Layout& layout);

// Puts `bytes` in place of the file of `layout` in an emptied scratch folder and walks it; then
// the same with the file's checksums made right (see checksums.h), when that changes anything.
// With `journal`, a rollback journal stands beside the file each time (its checksum made right
// the second time).
void walk_file_as_found(std::span<const std::uint8_t> bytes, const rt::store::Layout& layout,
                        const std::span<const std::uint8_t>* journal = nullptr);

}  // namespace fuzzsupport
