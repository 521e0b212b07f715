// The settings file as found on disk: any bytes in place of RAPPELS.rpl, as they come and with
// their checksums made right.

#include "data/fichiers.h"
#include "fuzz_support.h"
#include "store_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::walk_file_as_found({data, size}, rappelette::LAYOUT_RAPPELS());
    return 0;
}
