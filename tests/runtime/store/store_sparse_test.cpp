// Files that claim far more than any agenda holds, with a size to match: sparse files, grown by
// a size change alone, which take no disk. Each gives a code: the store never allocates what a
// file claims, nor reads a journal larger than any change of its file could have made.

#include <filesystem>
#include <fstream>

#include "runtime/store/format.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::File;
namespace format = rt::store::format;
namespace fs = std::filesystem;

class StoreSparseTest : public StoreTest {
public:
    std::uint64_t header_size(const Layout& l) const {
        return format::encode_header(l, 0, 1).size();
    }
    std::uint64_t records_end(const Layout& l, std::uint64_t n) const {
        return header_size(l) + std::uint64_t{l.record_length} * n;
    }

    // A well-formed header claiming `count` records, the file then grown to `size` without
    // writing it. False when this file system cannot hold a file that large.
    bool write_claiming(const fs::path& p, const Layout& l, std::uint32_t count,
                        std::uint64_t size) {
        auto h = format::encode_header(l, count, 1);
        {
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(h.data()),
                      static_cast<std::streamsize>(h.size()));
        }
        std::error_code ec;
        fs::resize_file(p, size, ec);
        return !ec;
    }
};

struct Claim {
    const char* what;
    bool keyed;
    std::uint32_t count;
};

TEST_F(StoreSparseTest, AHugeSparseFileGives47AndNoCrash) {
    const std::uint32_t area_cap =
        static_cast<std::uint32_t>(format::kMaxRecordBytes / keyed_layout().record_length);
    const Claim claims[] = {
        {"agenda claiming 2^31-1 records", true, 0x7FFFFFFFu},
        {"agenda claiming 2^30 records (its key's size past 32 bits)", true, 1u << 30},
        {"agenda one record past a gigabyte of records", true, area_cap + 1},
        {"settings claiming 2^31-1 records", false, 0x7FFFFFFFu},
        {"settings one record past the most a file may hold", false, format::kMaxRecordCount + 1},
    };
    for (const auto& c : claims) {
        SCOPED_TRACE(c.what);
        const Layout l = c.keyed ? keyed_layout() : plain_layout();
        const fs::path p = dir / (l.name + ".rpl");
        std::uint64_t size = records_end(l, c.count);
        if (c.keyed) size += 12 + 4ull * c.count;
        if (!write_claiming(p, l, c.count, size)) GTEST_SKIP() << "no sparse files here";
        Event ebuf;
        Settings sbuf;
        File f(store, l, c.keyed ? ebuf.span() : sbuf.span());
        f.open(0x22);
        EXPECT_EQ(code(), rt::store::kInvalidRecordDeclaration);
        EXPECT_FALSE(f.is_open());
        f.build();
        EXPECT_EQ(code(), rt::store::kInvalidRecordDeclaration);
        EXPECT_EQ(fs::file_size(p), size) << "a refused file was changed";
        fs::remove(p);
    }
}

TEST_F(StoreSparseTest, AFileAtTheMostRecordsTakenStillOpens) {
    // The plain kind's records are not read at open, so the largest file it takes is cheap.
    const Layout l = plain_layout();
    const fs::path p = dir / "RAPPELS.rpl";
    if (!write_claiming(p, l, format::kMaxRecordCount, records_end(l, format::kMaxRecordCount))) {
        GTEST_SKIP() << "no sparse files here";
    }
    Settings buf;
    File f(store, l, buf.span());
    f.open(0x42);
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.records(), static_cast<std::int32_t>(format::kMaxRecordCount));
    f.get(static_cast<std::int32_t>(format::kMaxRecordCount));
    EXPECT_EQ(code(), 0);
    // One more would make a file no store could open again.
    f.add();
    EXPECT_EQ(code(), rt::store::kFileSystemError);
    EXPECT_EQ(f.records(), static_cast<std::int32_t>(format::kMaxRecordCount));
}

TEST_F(StoreSparseTest, AHugeSparseJournalIsTakenForAnotherFilesAndSetAside) {
    make_plain({settings(7, 8)});
    const fs::path journal = dir / "RAPPELS.rpl.journal";
    struct Case {
        const char* what;
        std::uint64_t size;
        bool with_head;  // starts like a journal of ours
    };
    const Case cases[] = {
        {"300 GB of nothing", 300ull << 30, false},
        {"300 GB behind a journal's first bytes", 300ull << 30, true},
        {"4 GB behind a journal's first bytes", 4ull << 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(journal, std::ios::binary | std::ios::trunc);
            if (c.with_head) out << "RPLJRNL1";
        }
        std::error_code ec;
        fs::resize_file(journal, c.size, ec);
        if (ec) GTEST_SKIP() << "no sparse files here";
        Settings buf;
        File f(store, plain_layout(), buf.span());
        // Kept aside unread (a rename reads nothing), and told once.
        f.open(0x42);
        EXPECT_EQ(code(), rt::store::kFileSystemError);
        EXPECT_FALSE(fs::exists(journal));
        f.open(0x42);
        EXPECT_EQ(code(), 0);
        f.get(1);
        EXPECT_EQ(buf.interval(), 7);
        f.close();
        for (const auto& e : fs::directory_iterator(dir.path())) {
            if (e.path().filename().string().rfind("RAPPELS.rpl.journal.damaged-", 0) == 0) {
                fs::remove(e.path());
            }
        }
    }
}

}  // namespace
}  // namespace storetest
