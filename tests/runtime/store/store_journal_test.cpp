// What the store does with a journal it finds beside a file: roll back the change it records when
// that change may be half done, and leave the file alone when the journal is incomplete, stale,
// orphaned or does not fit the file.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/fault_file_system.h"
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

    // Journals kept aside as damaged, beside the file.
    std::vector<std::filesystem::path> set_aside() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            if (e.path().filename().string().rfind("RAPPELS.rpl.journal.damaged-", 0) == 0) {
                out.push_back(e.path());
            }
        }
        return out;
    }
    int open_code() {
        Settings buf;
        File f(store, plain_layout(), buf.span());
        f.open(0x42);
        return code();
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

TEST_F(StoreJournalTest, AJournalCutWhileItWasWrittenIsThrownAway) {
    make_plain({settings(1, 0)});
    put_and_die_before_the_commit(6);
    const std::string whole = testsupport::read_whole_file(journal());
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1}));  // rolled back
    // The journal is made durable before the file is touched: one that is not whole while the
    // file still shows the generation before its change belongs to a change that never began.
    for (std::size_t keep : {std::size_t{0}, std::size_t{20}, std::size_t{60}, whole.size() - 1}) {
        SCOPED_TRACE(keep);
        std::ofstream(journal(), std::ios::binary) << whole.substr(0, keep);
        EXPECT_EQ(open_code(), 0);
        EXPECT_FALSE(std::filesystem::exists(journal()));
    }
    EXPECT_TRUE(set_aside().empty());
    EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1}));
}

// A journal that fails its checks once the change has reached the file may hold the only copy
// of the old state: it is kept under a name that says so, and the open that met it says so.
TEST_F(StoreJournalTest, ADamagedJournalIsSetAsideAndReportedNeverRemoved) {
    struct Damage {
        const char* what;
        void (*apply)(const std::filesystem::path&);
    };
    const Damage cases[] = {
        {"one byte short",
         [](const std::filesystem::path& j) {
             std::filesystem::resize_file(j, std::filesystem::file_size(j) - 1);
         }},
        {"a flipped byte",
         [](const std::filesystem::path& j) {
             std::fstream f(j, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(40);
             f.put('\x7f');
         }},
        {"its magic gone",
         [](const std::filesystem::path& j) {
             std::fstream f(j, std::ios::binary | std::ios::in | std::ios::out);
             f.put('X');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& p : set_aside()) std::filesystem::remove(p);
        std::filesystem::remove(data());
        make_plain({settings(1, 0)});
        put_and_die_before_the_commit(6);  // the change is all on the file, the journal beside
        c.apply(journal());
        const std::string kept = testsupport::read_whole_file(journal());

        // A reader, too, meets it first; the journal is not deleted behind anybody's back.
        Settings buf;
        File f(store, plain_layout(), buf.span());
        f.open(0x40);
        EXPECT_EQ(code(), rt::store::kFileSystemError);
        EXPECT_FALSE(f.is_open());
        EXPECT_FALSE(std::filesystem::exists(journal()));
        const auto aside = set_aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testsupport::read_whole_file(aside[0]), kept);
        EXPECT_EQ(store.error().system_text,
                  "A damaged journal was set aside as " + aside[0].filename().string());
        // Once told, the file is read as it stands.
        EXPECT_EQ(intervals(), (std::vector<std::int32_t>{6}));
    }
}

TEST_F(StoreJournalTest, AJournalThatDoesNotFitItsFileIsNotRolledBack) {
    make_plain({settings(1, 0)});
    const auto before = std::filesystem::file_size(data());
    const auto header = testsupport::read_whole_file(data()).substr(0, 64);
    auto journal_of = [&](std::uint32_t gen_before, std::uint64_t old_size, std::uint64_t offset,
                          const std::string& image) {
        std::vector<std::byte> j;
        for (char c : std::string("RPLJRNL1")) j.push_back(static_cast<std::byte>(c));
        append_u32(j, gen_before);
        append_u32(j, gen_before + 1);
        append_u32(j, static_cast<std::uint32_t>(old_size));
        append_u32(j, static_cast<std::uint32_t>(old_size >> 32));
        append_u32(j, 1);  // one image
        append_u32(j, static_cast<std::uint32_t>(offset));
        append_u32(j, static_cast<std::uint32_t>(offset >> 32));
        append_u32(j, static_cast<std::uint32_t>(image.size()));
        for (char c : image) j.push_back(static_cast<std::byte>(c));
        append_u32(j, format::crc32(j));
        std::ofstream(journal(), std::ios::binary)
            .write(reinterpret_cast<const char*>(j.data()), static_cast<std::streamsize>(j.size()));
    };
    struct Case {
        const char* what;
        std::uint32_t gen_before;
        std::uint64_t old_size, offset;
        std::string image;
    };
    const Case cases[] = {
        // Checksum and all, but it would put the file back to a petabyte.
        {"far away", 2, 0x4000000000000ull, 0xFFFFFF00ull, "UUUU"},
        // Within what it holds, but it grows the file by a megabyte of made-up bytes.
        {"grows the file", 2, before + (1u << 20), before, std::string(1u << 20, 'U')},
        // The old header it claims is not of the generation it names.
        {"another generation", 7, before, 0, header},
        // Nor does the old header promise the old size it claims.
        {"another size", 2, before + 8, 0, header + std::string(8, 'U')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        journal_of(c.gen_before, c.old_size, c.offset, c.image);
        const std::string kept = testsupport::read_whole_file(journal());
        EXPECT_EQ(open_code(), rt::store::kFileSystemError);
        EXPECT_EQ(std::filesystem::file_size(data()), before);
        EXPECT_FALSE(std::filesystem::exists(journal()));
        auto aside = set_aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testsupport::read_whole_file(aside[0]), kept);
        std::filesystem::remove(aside[0]);
        EXPECT_EQ(intervals(), (std::vector<std::int32_t>{1}));
    }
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
