// A record file found with a rollback journal beside it, as a writer killed half-way leaves it,
// or as anybody could have made it. Input: one byte for the kind (even: the agenda, odd: the
// settings), the data file as a length-prefixed piece, the journal as the rest.

#include "data/fichiers.h"
#include "fuzz_support.h"
#include "store_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Reader in(data, size);
    const auto& layout =
        in.byte() % 2 == 0 ? rappelette::LAYOUT_EPHEMERI() : rappelette::LAYOUT_RAPPELS();
    const auto file = in.piece();
    const auto journal = in.rest();
    fuzzsupport::walk_file_as_found(file, layout, &journal);
    return 0;
}
