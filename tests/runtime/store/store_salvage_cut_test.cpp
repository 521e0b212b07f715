// A repair cut short: wherever it stops, the file stands (damaged as it was, or repaired), the
// damaged bytes are kept, and what the cut left beside it is finished or taken away later.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/store/salvage.h"
#include "runtime/store/store_fixture.h"
#include "support/fault_file_system.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
using rt::store::Salvage;
using Call = FaultFileSystem::Call;
namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// No process has this number on either system (beyond Linux's highest, and not a multiple of
// four as Windows gives them).
const std::string kGonePid = "2147483001";

class StoreSalvageCutTest : public StoreTest {
public:
    const std::vector<std::string> kComments{"un", "deux", "trois"};

    fs::path agenda_path() { return dir / "EPHEMERI.rpl"; }

    // A sound agenda of three events, and the same with its fixed header's checksum broken.
    void make_sound() {
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        make_keyed({event(20260101, "un"), event(20260102, "deux"), event(20260103, "trois")});
        sound_ = bytes_of(agenda_path());
        damaged_ = sound_;
        damaged_[40] = static_cast<char>(damaged_[40] ^ 0x5A);
    }
    void make_damaged() {
        make_sound();
        write_bytes(agenda_path(), damaged_);
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The agenda's events, opened by a store of its own; `code` its open's code.
    std::vector<std::string> events(int& open_code) {
        rt::store::Store s(dir.path());
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x40);
        open_code = s.error_code();
        if (open_code != 0) return {};
        auto out = comments(walk(f, buf, rt::store::Order::Key));
        f.close();
        return out;
    }

    std::string sound_, damaged_;
};

TEST_F(StoreSalvageCutTest, ARepairCutAtAnyCallLeavesTheFileDamagedOrRepairedAndKeepsTheOriginal) {
    make_damaged();
    std::map<Call, int> counts;
    {
        auto counter = std::make_shared<FaultFileSystem>();
        ASSERT_EQ(rt::store::salvage(agenda_path(), keyed_layout(), counter).outcome,
                  Salvage::Outcome::Replaced);
        for (Call k : {Call::Open, Call::Read, Call::Write, Call::Size, Call::Resize, Call::Sync,
                       Call::Lock, Call::Stat, Call::Remove, Call::Rename, Call::SyncDirectory,
                       Call::Replace, Call::Directory}) {
            counts[k] = counter->count(k);
        }
    }
    ASSERT_GT(counts[Call::Replace], 0);
    int repaired = 0, left = 0;
    for (const auto& [kind, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind)) + " number " +
                         std::to_string(n));
            make_damaged();
            {
                auto fault = std::make_shared<FaultFileSystem>();
                fault->fail(kind, n, FaultFileSystem::Mode::Crash);
                (void)rt::store::salvage(agenda_path(), keyed_layout(), fault);
            }
            ASSERT_TRUE(fs::exists(agenda_path()));
            int code = 0;
            const auto now = events(code);
            if (code == 0) {
                ++repaired;
                EXPECT_EQ(now, kComments);
                ASSERT_TRUE(fs::exists(dir / "EPHEMERI.rpl.abime"));
                EXPECT_EQ(bytes_of(dir / "EPHEMERI.rpl.abime"), damaged_);
            } else {
                ++left;
                EXPECT_EQ(code, rt::store::kInvalidRecordDeclaration);
                EXPECT_EQ(bytes_of(agenda_path()), damaged_);
                // Another repair, whole this time, does what the cut one could not.
                const Salvage s = rt::store::salvage(agenda_path(), keyed_layout());
                EXPECT_EQ(s.outcome, Salvage::Outcome::Replaced);
                EXPECT_EQ(events(code), kComments);
                EXPECT_EQ(bytes_of(s.aside), damaged_);
            }
        }
    }
    EXPECT_GT(repaired, 0);
    EXPECT_GT(left, 0);
}

TEST_F(StoreSalvageCutTest, AnOpenFinishesARepairCutBetweenTheTwoRenamesOfAnEarlierVersion) {
    // What an earlier version left when it was killed after setting the damaged file aside and
    // before putting the fresh one in its place.
    make_sound();
    const fs::path work = dir / ".reparation-EPHEMERI-1234567";
    fs::create_directory(work);
    fs::rename(agenda_path(), work / "EPHEMERI.rpl");
    write_bytes(dir / "EPHEMERI.rpl.abime", damaged_);

    int code = -1;
    EXPECT_EQ(events(code), kComments);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"EPHEMERI.rpl", "EPHEMERI.rpl.abime"}));
    EXPECT_EQ(bytes_of(agenda_path()), sound_);
}

TEST_F(StoreSalvageCutTest, AFolderOfARepairThatIsNotOverIsLeftAndNoHalfFileIsPutInPlace) {
    make_sound();
    const std::string own = std::to_string(rt::store::platform_file_system()->process_id());
    struct Case {
        std::string folder;
        bool with_abime;
        bool file_whole;
        std::vector<std::string> after;  // the folder's names once the agenda was opened
        int code;
    };
    const std::vector<Case> cases{
        // A repair of this very process: still at work.
        {".reparation-EPHEMERI-" + own + "-0badf00d",
         true,
         true,
         {".reparation-EPHEMERI-" + own + "-0badf00d", "EPHEMERI.rpl.abime"},
         2},
        // A dead repair's fresh file that does not open whole: never put in place.
        {".reparation-EPHEMERI-" + kGonePid + "-0badf00d", true, false, {"EPHEMERI.rpl.abime"}, 2},
        // A dead repair that never set the damaged file aside: no fresh file of it is whole.
        {".reparation-EPHEMERI-" + kGonePid + "-0badf00d", false, true, {}, 2},
        // Another file's repair.
        {".reparation-RAPPELS-" + kGonePid + "-0badf00d",
         true,
         true,
         {".reparation-RAPPELS-" + kGonePid + "-0badf00d", "EPHEMERI.rpl.abime"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + (c.with_abime ? " with" : " without") + " a damaged copy" +
                     (c.file_whole ? "" : ", its file cut short"));
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        fs::create_directory(dir / c.folder);
        write_bytes(dir / c.folder / "EPHEMERI.rpl",
                    c.file_whole ? sound_ : sound_.substr(0, sound_.size() - 10));
        if (c.with_abime) write_bytes(dir / "EPHEMERI.rpl.abime", damaged_);
        int code = -1;
        (void)events(code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(names(), c.after);
    }
}

TEST_F(StoreSalvageCutTest, ARepairTakesAwayTheFoldersOfRepairsWhoseProcessIsGone) {
    make_damaged();
    const std::string own = std::to_string(rt::store::platform_file_system()->process_id());
    const std::string dead = ".reparation-EPHEMERI-" + kGonePid + "-0badf00d";
    const std::string old = ".reparation-EPHEMERI-31337";
    const std::string mine = ".reparation-EPHEMERI-" + own + "-0badf00d";
    for (const auto& f : {dead, old, mine}) {
        fs::create_directory(dir / f);
        write_bytes(dir / f / "EPHEMERI.rpl", sound_.substr(0, 100));
    }
    const Salvage s = rt::store::salvage(agenda_path(), keyed_layout());
    ASSERT_EQ(s.outcome, Salvage::Outcome::Replaced);
    EXPECT_EQ(names(), (std::vector<std::string>{mine, "EPHEMERI.rpl", "EPHEMERI.rpl.abime"}));
}

TEST_F(StoreSalvageCutTest, TheRemainsOfARepairBesideAFileAreNamed) {
    make_sound();
    EXPECT_TRUE(rt::store::repair_remains(store.fs(), agenda_path()).empty());
    write_bytes(dir / "EPHEMERI.rpl.abime", damaged_);
    write_bytes(dir / "EPHEMERI.rpl.abime-2", damaged_);
    fs::create_directory(dir / (".reparation-EPHEMERI-" + kGonePid + "-0badf00d"));
    fs::create_directory(dir / (".reparation-RAPPELS-" + kGonePid + "-0badf00d"));
    write_bytes(dir / "RAPPELS.rpl.abime", "x");
    EXPECT_EQ(rt::store::repair_remains(store.fs(), agenda_path()),
              (std::vector<std::string>{".reparation-EPHEMERI-" + kGonePid + "-0badf00d",
                                        "EPHEMERI.rpl.abime", "EPHEMERI.rpl.abime-2"}));
}

}  // namespace
}  // namespace storetest
