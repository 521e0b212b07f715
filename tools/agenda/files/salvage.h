#pragma once
// Salvaging a record file that the store no longer opens because it is cut short or its header is
// damaged: the records that still stand whole where the file's layout puts them go into a fresh
// file, and the damaged one is kept beside it.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>

#include "runtime/store/store.h"

namespace agenda {

struct SalvagePlan {
    bool ours = false;  // the file is one of `layout`, damaged; else `why` says what it is
    std::string why;
    std::uint64_t header_size = 0;  // where the first record starts
    std::uint64_t records = 0;      // whole records to take from there
    std::uint64_t lost = 0;         // records the file held, or claims, that cannot be taken
};

// Looks at the `size` bytes of `in` as a damaged file of `layout`. Its header is believed when
// it passes its checksum and declares these records; else its description must be this layout's,
// byte for byte (the header is then the one the store writes for it), or the file must end
// within the header. The records end where the header says, at the key block (keyed kind, when
// the header cannot say) or at the last whole record.
SalvagePlan plan_salvage(std::istream& in, std::uint64_t size, const rt::store::Layout& layout);

// "NAME.rpl.abime", or "NAME.rpl.abime-2", -3 ...: the first name beside `file` that is free.
std::filesystem::path damaged_name_for(const std::filesystem::path& file);

}  // namespace agenda
