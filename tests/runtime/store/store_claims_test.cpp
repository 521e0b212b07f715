// What a header claims against what the file's bytes hold: a count that leaves records out, or
// records that are only zeros (a sparse or zeroed file), is damage, never a key to rebuild or a
// walk of empty records; and its repair keeps every record and the original.

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/store/format.h"
#include "runtime/store/salvage.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

namespace format = rt::store::format;
namespace fs = std::filesystem;
using rt::store::File;
using rt::store::Salvage;

// Sets the header's record count and key size, with a checksum that fits them.
void claim(Bytes& b, std::uint32_t count, std::uint32_t pages) {
    format::put_u32(b, 20, count);
    format::put_u32(b, 28, pages * 4100 + 16);
    format::put_u32(b, 60, format::crc32(std::span(b).first(60)));
}

std::uint32_t pages_for(std::uint32_t count) { return (count + 1020) / 1021; }

class StoreClaimsTest : public StoreTest {
public:
    fs::path agenda() const { return dir / "EPHEMERI.rpl"; }
    int open_agenda() {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x40);
        const int c = code();
        if (c == 0) f.close();
        return c;
    }
    std::vector<Event> many(int n) {
        std::vector<Event> out;
        for (int i = 0; i < n; ++i) out.push_back(event(20260101 + i, "e" + std::to_string(i)));
        return out;
    }
};

TEST_F(StoreClaimsTest, AHeaderThatCountsFewerRecordsThanStandIsDamageAndItsRepairKeepsThemAll) {
    {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        write_at_once(f, many(3000));
        f.close();
    }
    Bytes b = read_file_bytes(agenda());
    claim(b, 10, 1);
    write_file_bytes(agenda(), b);

    // Not a key to rebuild: a rebuild would cut the file down to ten records.
    EXPECT_EQ(open_agenda(), rt::store::kInvalidRecordDeclaration);
    {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.build();
        EXPECT_EQ(code(), rt::store::kInvalidRecordDeclaration);
    }
    EXPECT_EQ(read_file_bytes(agenda()), b);

    const Salvage s = rt::store::salvage(agenda(), keyed_layout());
    ASSERT_EQ(s.outcome, Salvage::Outcome::Replaced);
    EXPECT_EQ(s.saved, 3000u);
    EXPECT_EQ(s.lost, 0u);
    EXPECT_EQ(s.unaccounted, 0u);
    EXPECT_EQ(read_file_bytes(s.aside), b);
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x40);
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(f.records(), 3000);
    f.close();
}

TEST_F(StoreClaimsTest, RecordsOfZerosWithoutAKeyAreDamageAndTheirRepairWritesNoneOfThem) {
    struct Case {
        const char* what;
        std::uint32_t count;
        bool sparse;  // the records and key a hole of the file, never written
    };
    const Case cases[] = {
        {"three records and their key zeroed", 3, false},
        {"a sparse file claiming two hundred thousand records", 200000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        make_keyed({event(20260101, "un"), event(20260102, "deux"), event(20260103, "trois")});
        Bytes b = read_file_bytes(agenda());
        const std::uint32_t header = format::get_u32(b, 12);
        b.resize(header);
        claim(b, c.count, pages_for(c.count));
        write_file_bytes(agenda(), b);
        const std::uint64_t size =
            header + std::uint64_t{132} * c.count + pages_for(c.count) * 4100 + 16;
        if (c.sparse) {
            fs::resize_file(agenda(), size);
        } else {
            b.resize(size);
            write_file_bytes(agenda(), b);
        }
        EXPECT_EQ(open_agenda(), rt::store::kInvalidRecordDeclaration);

        const Salvage s = rt::store::salvage(agenda(), keyed_layout());
        ASSERT_EQ(s.outcome, Salvage::Outcome::Replaced);
        EXPECT_EQ(s.saved, 0u);
        EXPECT_EQ(s.blank, c.count);
        EXPECT_EQ(open_agenda(), 0);
        EXPECT_LT(fs::file_size(agenda()), 4096u * 2);
    }
}

TEST_F(StoreClaimsTest, TheLargestClaimOfASparseFileIsToldAtOnce) {
    make_keyed({event(20260101, "un")});
    Bytes b = read_file_bytes(agenda());
    const std::uint32_t header = format::get_u32(b, 12);
    const std::uint32_t count = format::max_count(132);
    b.resize(header);
    claim(b, count, pages_for(count));
    write_file_bytes(agenda(), b);
    fs::resize_file(agenda(), header + std::uint64_t{132} * count + pages_for(count) * 4100 + 16);
    EXPECT_EQ(open_agenda(), rt::store::kInvalidRecordDeclaration);
}

}  // namespace
}  // namespace storetest
