// What the store does with a journal it finds beside a file: roll back the change it records when
// that change may be half done, and leave the file alone when the journal is incomplete, stale,
// orphaned or does not fit the file.

#include <filesystem>
#include <fstream>

#include "runtime/store/fault_file_system.h"
#include "runtime/store/format.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
namespace format = rt::store::format;
using Call = FaultFileSystem::Call;

class StoreJournalTest : public StoreTest {
public:
    std::filesystem::path data() const { return dir / "RAPPELS.rpl"; }
    std::filesystem::path journal() const { return dir / "RAPPELS.rpl.journal"; }

    std::vector<std::int32_t> intervals() {
        rt::store::Store fresh(dir.path());
        Settings buf;
        File f(fresh, plain_layout(), buf.span());
        f.open(0x42);
        EXPECT_EQ(fresh.error_code(), 0);
        std::vector<std::int32_t> out;
        for (const auto& r : walk(f, buf)) out.push_back(r.interval());
        return out;
    }

    // Rewrites record 1 with `value`, dying just when the journal would be removed: the change
    // is all on disk, the journal still beside it.
    void put_and_die_before_the_commit(std::int32_t value) {
        auto fault = std::make_shared<FaultFileSystem>();
        rt::store::Store s(dir.path(), fault);
        Settings buf;
        File f(s, plain_layout(), buf.span());
        f.open(0x42);
        f.get(1);
        buf.set(value, 0);
        fault->fail(Call::Remove, 1, FaultFileSystem::Mode::Crash);
        f.put();
        EXPECT_NE(s.error_code(), 0);
    }

    void put(std::int32_t value) {
        Settings buf;
        File f(store, plain_layout(), buf.span());
        f.open(0x42);
        f.get(1);
        buf.set(value, 0);
        f.put();
        ASSERT_EQ(code(), 0);
    }

    static void append_u32(std::vector<std::byte>& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
    }
};

TEST_F(StoreJournalTest, AChangeCutBeforeItsCommitIsRolledBackAtTheNextOpen) {
    make_plain({settings(1, 0), settings(2, 0)});
    put_and_die_before_the_commit(99);
    ASSERT_TRUE(std::filesystem::exists(journal()));
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(StoreJournalTest, TheNextWriteOfAnOpenFileRollsBackFirst) {
    make_plain({settings(1, 0), settings(2, 0)});
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);  // opened before the other writer dies
    put_and_die_before_the_commit(99);
    ASSERT_TRUE(std::filesystem::exists(journal()));
    f.get(2);
    buf.set(22, 0);
    f.put();
    EXPECT_EQ(code(), 0);
    EXPECT_FALSE(std::filesystem::exists(journal()));
    f.close();
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1, 22}));
}

TEST_F(StoreJournalTest, AStaleJournalIsThrownAwayNotRolledBack) {
    make_plain({settings(1, 0)});
    put_and_die_before_the_commit(5);
    const auto saved = dir / "saved-journal";
    std::filesystem::copy_file(journal(), saved);
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1}));
    put(7);
    put(8);
    // The old journal comes back, as after a commit whose removal was lost.
    std::filesystem::copy_file(saved, journal());
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{8}));
    EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(StoreJournalTest, AnIncompleteJournalIsThrownAway) {
    make_plain({settings(1, 0)});
    put_and_die_before_the_commit(5);
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1}));
    // The same change again; then its journal shows up cut short, which cannot be told from one
    // whose writing was cut before the file was touched.
    put_and_die_before_the_commit(6);
    auto size = std::filesystem::file_size(journal());
    std::filesystem::resize_file(journal(), size - 1);
    // The change had reached the file; without a whole journal nothing is put back.
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{6}));
    EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(StoreJournalTest, AJournalThatDoesNotFitItsFileIsNotRolledBack) {
    make_plain({settings(1, 0)});
    const auto before = std::filesystem::file_size(data());
    // Well formed, checksum and all, but it would put the file back to a petabyte.
    std::vector<std::byte> j;
    for (char c : std::string("RPLJRNL1")) j.push_back(static_cast<std::byte>(c));
    append_u32(j, 1);  // generation before: the file's own
    append_u32(j, 2);
    append_u32(j, 0);  // old size, low
    append_u32(j, 0x40000);
    append_u32(j, 1);            // one image
    append_u32(j, 0xFFFFFF00u);  // far away
    append_u32(j, 0x3FFFF);
    append_u32(j, 4);
    for (int i = 0; i < 4; ++i) j.push_back(std::byte{0x55});
    append_u32(j, format::crc32(j));
    std::ofstream(journal(), std::ios::binary)
        .write(reinterpret_cast<const char*>(j.data()), static_cast<std::streamsize>(j.size()));
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(std::filesystem::file_size(data()), before);
    EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(StoreJournalTest, AJournalWithoutItsFileDoesNotReachANewOne) {
    make_plain({settings(1, 0)});
    put_and_die_before_the_commit(5);
    std::filesystem::remove(data());
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x42);
    EXPECT_EQ(code(), rt::store::kFileNotFound);
    f.create();
    ASSERT_EQ(code(), 0);
    EXPECT_FALSE(std::filesystem::exists(journal()));
    f.open(0x42);
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 0);
}

}  // namespace
}  // namespace storetest
