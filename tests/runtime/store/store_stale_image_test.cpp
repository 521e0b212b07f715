// The images of new files that creators killed before their rename left behind: the next creation
// of a missing file removes those of processes that no longer run here, once a minute old.

#include <chrono>
#include <fstream>

#include "runtime/store/file_system.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

namespace fs = std::filesystem;

class StoreStaleImageTest : public StoreTest {};

TEST_F(StoreStaleImageTest, ACreationRemovesOnlyOldImagesOfProcessesThatAreGone) {
    // No process has this number on either system (beyond Linux's highest, and not a multiple
    // of four as Windows gives them).
    const std::string gone = "2147483001";
    const std::string own = std::to_string(rt::store::platform_file_system()->process_id());
    struct Image {
        std::string name;
        bool old, removed;
    };
    const std::vector<Image> images{
        {"RAPPELS.rpl.new-" + gone + "-0badf00d", true, true},
        {"RAPPELS.rpl.new-" + gone + "-0badf00e", false, false},  // maybe a creator elsewhere
        {"RAPPELS.rpl.new-" + own + "-0badf00f", true, false},    // this process's own
        {"RAPPELS.rpl.new-" + gone + "-0badf00", true, false},    // not a name of the store's
        {"RAPPELS.rpl.new-" + gone + "-0badf00d.bak", true, false},
        {"EPHEMERI.rpl.new-" + gone + "-0badf00d", true, false},  // another file's
    };
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& i : images) {
        std::ofstream(dir / i.name) << "image";
        if (i.old) fs::last_write_time(dir / i.name, an_hour_ago);
    }
    make_plain({settings(1, 2)});
    for (const auto& i : images) EXPECT_EQ(fs::exists(dir / i.name), !i.removed) << i.name;
}

}  // namespace
}  // namespace storetest
