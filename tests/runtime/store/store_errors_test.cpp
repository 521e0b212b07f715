// Failures of the file system: each gives its code (90 with the system's own text), never a
// crash; and the texts and access modes of the interface.

#include <filesystem>
#include <fstream>

#include "support/fault_file_system.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::AccessMode;
using rt::store::FaultFileSystem;
using rt::store::File;
using Call = FaultFileSystem::Call;

// Pins the exact wording, because callers compare and show these texts. Two edges stand among the
// cases: 0, no error, has an empty text, and a number without a text of its own, here 12345, still
// gives one.
TEST(StoreErrorText, TextsOfTheCodes) {
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {2, "File Not Found"},
        {3, "Path Not Found"},
        {5, "Access Denied"},
        {32, "File Is Already Locked"},
        {33, "Record Not Available"},
        {37, "File Not Open"},
        {46, "Key File Must Be Rebuilt"},
        {47, "Invalid Record Declaration"},
        {52, "File Already Open"},
        {89, "Record Changed By Another Station"},
        {90, "File System Error"},
        {1, "Invalid Function"},
        {87, "Invalid Parameter"},
        {12345, "Unknown Error"},
    };
    for (const auto& [c, text] : cases) EXPECT_EQ(rt::store::error_text(c), text) << c;
}

TEST(StoreAccessMode, DecodesAccessAndSharing) {
    struct Case {
        // Kept as an int so that a failure prints it in hex; a std::uint8_t would be streamed as a
        // character.
        int mode;
        bool read, write, others_read, others_write;
    };
    // The low digit is the opener's own access: 0 reads, 1 writes, 2 does both. The high digit is
    // what others keep: 0 and 4 leave them everything, 2 takes writing away, 3 takes reading away,
    // and 1, 5, 6 and 7 take both. So 0x22 reads and writes while others may only read. 0xC2 loses
    // bit 7 and decodes like 0x42.
    const Case cases[] = {
        {0x42, true, true, true, true},   {0x22, true, true, true, false},
        {0x40, true, false, true, true},  {0x00, true, false, true, true},
        {0x41, false, true, true, true},  {0x32, true, true, false, true},
        {0x12, true, true, false, false}, {0x52, true, true, false, false},
        {0x62, true, true, false, false}, {0x72, true, true, false, false},
        {0x20, true, false, true, false}, {0x02, true, true, true, true},
        {0xC2, true, true, true, true},  // bit 7 is no part of the sharing
    };
    for (const auto& c : cases) {
        auto m = AccessMode::decode(static_cast<std::uint8_t>(c.mode));
        EXPECT_EQ(m.read, c.read) << std::hex << c.mode;
        EXPECT_EQ(m.write, c.write) << std::hex << c.mode;
        EXPECT_EQ(m.others_may_read, c.others_read) << std::hex << c.mode;
        EXPECT_EQ(m.others_may_write, c.others_write) << std::hex << c.mode;
    }
}

// The code must be 3 and not 2, so a missing folder can be told from a missing file. Create and
// build give it too, which means create does not make the folders on the way.
TEST_F(StoreTest, AMissingFolderGives3) {
    rt::store::Store nowhere(dir / "no" / "such" / "folder");
    Settings buf;
    File f(nowhere, plain_layout(), buf.span());
    f.open(0x42);
    EXPECT_EQ(nowhere.error_code(), rt::store::kPathNotFound);
    f.create();
    EXPECT_EQ(nowhere.error_code(), rt::store::kPathNotFound);
    f.build();
    EXPECT_EQ(nowhere.error_code(), rt::store::kPathNotFound);
}

TEST_F(StoreTest, AFolderWhereTheFileShouldBeGives5) {
    std::filesystem::create_directory(dir / "RAPPELS.rpl");
    Settings buf;
    File f(store, plain_layout(), buf.span());
    // Both modes are tried because POSIX systems let a directory be opened for reading and refuse
    // it only for writing; the read-only open must be refused all the same.
    for (std::uint8_t mode : {std::uint8_t{0x40}, std::uint8_t{0x42}}) {
        f.open(mode);
        EXPECT_EQ(code(), rt::store::kAccessDenied);
        EXPECT_FALSE(f.is_open());
    }
    f.create();
    EXPECT_EQ(code(), rt::store::kAccessDenied);
    f.build();
    EXPECT_EQ(code(), rt::store::kAccessDenied);
    // Neither the refused create nor the refused build may replace or remove what stands under the
    // file's name.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "RAPPELS.rpl"));
}

TEST_F(StoreTest, AFileTheSystemRefusesGives5) {
    // Filled through the fixture's own store on the real file system, so the fault layer sees only
    // the calls of `s`.
    make_plain({settings(1, 2)});
    auto fault = std::make_shared<FaultFileSystem>();
    rt::store::Store s(dir.path(), fault);
    Settings buf;
    File f(s, plain_layout(), buf.span());
    rt::store::SysError denied;
    denied.kind = rt::store::SysError::Kind::AccessDenied;
    denied.code = 13;
    denied.text = "Permission denied";
    // The data file is the first file the open opens (the lock mark is looked at before).
    fault->fail(Call::Open, 2, FaultFileSystem::Mode::Once, denied);
    f.open(0x42);
    EXPECT_EQ(s.error_code(), rt::store::kAccessDenied);
    EXPECT_FALSE(f.is_open());
    // The fault was armed for one call, so this open meets a working system. It succeeds only if
    // the refused one left no lock or half-open state behind.
    f.open(0x42);
    EXPECT_EQ(s.error_code(), 0);
}

#ifndef _WIN32
TEST_F(StoreTest, AFileWithoutPermissionsGives5) {
    make_plain({settings(1, 2)});
    std::filesystem::permissions(dir / "RAPPELS.rpl", std::filesystem::perms::none);
    std::ifstream probe(dir / "RAPPELS.rpl");
    // A superuser can read the file whatever its permissions say; the refusal cannot be provoked
    // then, so the test is skipped and not failed.
    if (probe.good()) GTEST_SKIP() << "running with rights that ignore permissions";
    Settings buf;
    File f(store, plain_layout(), buf.span());
    f.open(0x40);
    EXPECT_EQ(code(), rt::store::kAccessDenied);
}
#endif

TEST_F(StoreTest, AFullDiskOnCreateGives90WithTheSystemsText) {
    auto fault = std::make_shared<FaultFileSystem>();
    rt::store::Store s(dir.path(), fault);
    Event buf;
    File f(s, keyed_layout(), buf.span());
    const auto full = rt::store::disk_full_error();
    fault->fail(Call::Write, 1, FaultFileSystem::Mode::Once, full);
    f.create();
    EXPECT_EQ(s.error_code(), rt::store::kFileSystemError);
    // The store's own text stays the fixed one for code 90. What the system said travels beside it
    // in system_code and system_text, so neither hides the other.
    EXPECT_EQ(s.error().text, "File System Error");
    EXPECT_EQ(s.error().system_code, full.code);
    EXPECT_EQ(s.error().system_text, full.text);
    EXPECT_FALSE(s.error().system_text.empty());
    // Nothing half-made is left where the file belongs.
    EXPECT_FALSE(std::filesystem::exists(dir / "EPHEMERI.rpl"));
    // Stricter than the check before it: no journal, lock mark or temporary file may remain
    // either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Code 2 shows that the failed create counts as no file at all; a half-written one would be
    // reported as damaged.
    f.open(0x42);
    EXPECT_EQ(s.error_code(), rt::store::kFileNotFound);
}

TEST_F(StoreTest, AFullDiskOnAddGives90AndKeepsTheFile) {
    make_keyed({event(1, "a")});
    auto fault = std::make_shared<FaultFileSystem>();
    rt::store::Store s(dir.path(), fault);
    Event buf;
    File f(s, keyed_layout(), buf.span());
    f.open(0x42);
    ASSERT_EQ(s.error_code(), 0);
    // The File works on the span of `buf`, so assigning to `buf` is how the record to add is
    // handed over.
    buf = event(2, "b");
    // The journal's write goes through; the file's own growth does not.
    fault->fail(Call::Write, 2, FaultFileSystem::Mode::Once, rt::store::disk_full_error());
    f.add();
    EXPECT_EQ(s.error_code(), rt::store::kFileSystemError);
    EXPECT_EQ(s.error().system_text, rt::store::disk_full_error().text);
    // The count in the open File must be back at 1 as well as the one on disk, which the reopening
    // below reads.
    EXPECT_EQ(f.records(), 1);
    f.close();
    f.open(0x42);
    EXPECT_EQ(s.error_code(), 0);
    EXPECT_EQ(f.records(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "EPHEMERI.rpl.journal"));
}

// A read either succeeds whole or leaves the caller's record alone. The buffer holds a marker
// text, and after every attempt it must show that marker or the complete record 2, according to
// the code.
TEST_F(StoreTest, EveryFailingCallOfAReadGivesACodeAndLeavesTheBuffer) {
    make_keyed({event(1, "a"), event(2, "b")});
    auto fault = std::make_shared<FaultFileSystem>();
    rt::store::Store s(dir.path(), fault);
    Event buf;
    buf.set(77, "x", "untouched");
    for (Call kind : {Call::Read, Call::Lock, Call::Size, Call::Stat}) {
        // Where a kind is called fewer than n times the fault does not strike, and the round takes
        // the success branch.
        for (int n = 1; n <= 6; ++n) {
            File f(s, keyed_layout(), buf.span());
            f.open(0x42);
            if (s.error_code() != 0) continue;
            fault->fail(kind, n);
            f.set();
            f.get(2);
            // This is the code standing after get(2). A failure in set() alone may be followed by
            // a get that works, and then the buffer must hold "b".
            if (s.error_code() != 0) {
                EXPECT_EQ(buf.comment(), "untouched");
            } else {
                EXPECT_EQ(buf.comment(), "b");
                // The successful read replaced the marker, so it is put back for the next round.
                buf.set(77, "x", "untouched");
            }
            // Cleared before `f` goes out of scope, so that closing the file does not run into the
            // fault.
            fault->clear();
        }
    }
}

}  // namespace
}  // namespace storetest
