// A rollback journal belongs to one file: one written for another file (a copy, another agenda
// at the same generation) or made up with a good checksum is set aside, never applied, and a
// journal can never put back a record of zeros the file never held.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/store/format.h"
#include "runtime/store/store_fixture.h"
#include "support/fault_file_system.h"

namespace storetest {
namespace {

namespace format = rt::store::format;
namespace fs = std::filesystem;
using rt::store::FaultFileSystem;
using rt::store::File;

void append_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFFu));
}
void append_u64(Bytes& b, std::uint64_t v) {
    append_u32(b, static_cast<std::uint32_t>(v));
    append_u32(b, static_cast<std::uint32_t>(v >> 32));
}

// A journal in the first format, whole, with a good checksum.
Bytes journal_v1(std::uint32_t before, std::uint32_t after, std::uint64_t old_size,
                 const std::vector<std::pair<std::uint64_t, Bytes>>& images) {
    Bytes b;
    for (char c : std::string("RPLJRNL1")) b.push_back(static_cast<std::byte>(c));
    append_u32(b, before);
    append_u32(b, after);
    append_u64(b, old_size);
    append_u32(b, static_cast<std::uint32_t>(images.size()));
    for (const auto& [at, bytes] : images) {
        append_u64(b, at);
        append_u32(b, static_cast<std::uint32_t>(bytes.size()));
        b.insert(b.end(), bytes.begin(), bytes.end());
    }
    append_u32(b, format::crc32(b));
    return b;
}

class StoreJournalTieTest : public StoreTest {
public:
    fs::path agenda(const fs::path& in) const { return in / "EPHEMERI.rpl"; }

    // Events "<prefix>0" ... in `folder`, one change each.
    void fill(const fs::path& folder, const std::string& prefix, int n) {
        rt::store::Store s(folder);
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.create();
        f.open(0x42);
        ASSERT_EQ(s.error_code(), 0);
        for (int i = 0; i < n; ++i) {
            buf = event(20260101 + i, prefix + std::to_string(i));
            f.add();
            ASSERT_EQ(s.error_code(), 0);
        }
        f.close();
    }

    // The open's code, and the events then standing.
    std::vector<std::string> reopen(const fs::path& folder, int& open_code) {
        rt::store::Store s(folder);
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x40);
        open_code = s.error_code();
        if (open_code != 0) return {};
        auto out = comments(walk(f, buf));
        f.close();
        return out;
    }

    bool set_aside(const fs::path& folder) const {
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path().filename().string().rfind("EPHEMERI.rpl.journal.damaged-", 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(StoreJournalTieTest, AJournalOfAnotherAgendaAtTheSameGenerationIsSetAsideNotApplied) {
    testsupport::TempDir other;
    fill(dir.path(), "ici-", 3);
    fill(other.path(), "la-", 3);
    // The other agenda's fourth change, cut after its journal was made durable.
    {
        auto fault = std::make_shared<FaultFileSystem>();
        rt::store::Store s(other.path(), fault);
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x42);
        ASSERT_EQ(s.error_code(), 0);
        fault->clear();
        fault->fail(FaultFileSystem::Call::Sync, 2, FaultFileSystem::Mode::Crash);
        buf = event(20250101, "la-neuf");
        f.add();
    }
    ASSERT_TRUE(fs::exists(other / "EPHEMERI.rpl.journal"));
    // Both agendas stand at the generation the journal starts from.
    const Bytes here = read_file_bytes(agenda(dir.path()));
    ASSERT_EQ(format::get_u32(here, 24),
              format::get_u32(read_file_bytes(other / "EPHEMERI.rpl.journal"), 8));
    fs::copy_file(other / "EPHEMERI.rpl.journal", dir / "EPHEMERI.rpl.journal");

    int code = -1;
    (void)reopen(dir.path(), code);
    EXPECT_EQ(code, rt::store::kFileSystemError);
    EXPECT_TRUE(set_aside(dir.path()));
    EXPECT_EQ(read_file_bytes(agenda(dir.path())), here);
    EXPECT_EQ(reopen(dir.path(), code), (std::vector<std::string>{"ici-0", "ici-1", "ici-2"}));
    EXPECT_EQ(code, 0);

    // Its own journal, the other agenda's, is rolled back as ever.
    EXPECT_EQ(reopen(other.path(), code), (std::vector<std::string>{"la-0", "la-1", "la-2"}));
    EXPECT_EQ(code, 0);
}

// The journal of an erase that moves records down, cut once it was durable (a kill there).
void cut_erase_of_first(const fs::path& folder) {
    auto fault = std::make_shared<FaultFileSystem>();
    rt::store::Store s(folder, fault);
    Event buf;
    File f(s, keyed_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(s.error_code(), 0);
    f.get(1);
    ASSERT_EQ(s.error_code(), 0);
    fault->clear();
    fault->fail(FaultFileSystem::Call::Sync, 2, FaultFileSystem::Mode::Crash);
    f.erase();
}

// A journal that moves records rolls forward: one that is not this file's, or not of the change
// this file is in, would move its records at will. Each case must leave the file as it stands.
TEST_F(StoreJournalTieTest, AShiftJournalOfAnotherFileOrAnotherChangeIsSetAsideNotApplied) {
    struct Case {
        const char* name;
        bool another_agenda;  // else: the file's own, after the file moved on by one change
    };
    for (const Case& c : {Case{"another agenda", true}, Case{"own, stale", false}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir here, other;
        fill(here.path(), "ici-", 3);
        if (c.another_agenda) {
            fill(other.path(), "la-", 3);
            cut_erase_of_first(other.path());
            ASSERT_TRUE(fs::exists(other / "EPHEMERI.rpl.journal"));
            fs::copy_file(other / "EPHEMERI.rpl.journal", here / "EPHEMERI.rpl.journal");
        } else {
            const Bytes before = read_file_bytes(agenda(here.path()));
            cut_erase_of_first(here.path());
            ASSERT_TRUE(fs::exists(here / "EPHEMERI.rpl.journal"));
            fs::rename(here / "EPHEMERI.rpl.journal", other / "kept.journal");
            // The file back as it was (the same file on its disk), then changed once more.
            write_file_bytes(agenda(here.path()), before);
            rt::store::Store s(here.path());
            Event buf;
            File f(s, keyed_layout(), buf.span());
            f.open(0x42);
            buf = event(20270101, "ici-3");
            f.add();
            ASSERT_EQ(s.error_code(), 0);
            f.close();
            fs::copy_file(other / "kept.journal", here / "EPHEMERI.rpl.journal");
        }
        ASSERT_EQ(std::memcmp(read_file_bytes(here / "EPHEMERI.rpl.journal").data(), "RPLSHFT", 7),
                  0);
        const Bytes standing = read_file_bytes(agenda(here.path()));
        int code = -1;
        (void)reopen(here.path(), code);
        EXPECT_EQ(code, rt::store::kFileSystemError);
        EXPECT_TRUE(set_aside(here.path()));
        EXPECT_EQ(read_file_bytes(agenda(here.path())), standing);
        std::vector<std::string> events{"ici-0", "ici-1", "ici-2"};
        if (!c.another_agenda) events.push_back("ici-3");
        EXPECT_EQ(reopen(here.path(), code), events);
        EXPECT_EQ(code, 0);
    }
}

TEST_F(StoreJournalTieTest, AMadeUpJournalThatWouldZeroRecordsIsSetAsideNotApplied) {
    fill(dir.path(), "e", 120);
    const Bytes file = read_file_bytes(agenda(dir.path()));
    const std::uint32_t header = format::get_u32(file, 12);
    const std::uint32_t generation = format::get_u32(file, 24);
    // It "restores" the header as it stands and zeros over the first hundred records: a good
    // checksum, the right generation, the file's own old size.
    const Bytes head(file.begin(), file.begin() + header);
    const Bytes zeros(100 * 132, std::byte{0});
    write_file_bytes(
        dir / "EPHEMERI.rpl.journal",
        journal_v1(generation, generation + 1, file.size(), {{0, head}, {header, zeros}}));

    int code = -1;
    (void)reopen(dir.path(), code);
    EXPECT_EQ(code, rt::store::kFileSystemError);
    EXPECT_TRUE(set_aside(dir.path()));
    EXPECT_EQ(read_file_bytes(agenda(dir.path())), file);
}

TEST_F(StoreJournalTieTest, AJournalOfTheFirstFormatLeftByAnEarlierVersionIsStillRolledBack) {
    fill(dir.path(), "e", 3);
    const Bytes old = read_file_bytes(agenda(dir.path()));
    const std::uint32_t header = format::get_u32(old, 12);
    const std::uint32_t generation = format::get_u32(old, 24);
    // What an earlier version wrote before changing the first record's text, then died: the
    // header and the record as they were.
    Bytes changed = old;
    changed[header + 12] = std::byte{'X'};
    format::put_u32(changed, 24, generation + 1);
    format::put_u32(changed, 60, format::crc32(std::span(changed).first(60)));
    write_file_bytes(agenda(dir.path()), changed);
    const Bytes head(old.begin(), old.begin() + header);
    const Bytes record(old.begin() + header, old.begin() + header + 132);
    write_file_bytes(
        dir / "EPHEMERI.rpl.journal",
        journal_v1(generation, generation + 1, old.size(), {{0, head}, {header, record}}));

    int code = -1;
    EXPECT_EQ(reopen(dir.path(), code), (std::vector<std::string>{"e0", "e1", "e2"}));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file_bytes(agenda(dir.path())), old);
    EXPECT_FALSE(fs::exists(dir / "EPHEMERI.rpl.journal"));
    EXPECT_FALSE(set_aside(dir.path()));
}

}  // namespace
}  // namespace storetest
