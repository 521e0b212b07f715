// The bytes on disk: what is recognised as damaged (47 for the file, 46 for its key), what build
// repairs, and that a file is the same bytes on every platform.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "runtime/store/format.h"
#include "runtime/store/key_pages.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::File;
using rt::store::Order;
namespace format = rt::store::format;
namespace pages = rt::store::pages;

using Bytes = std::vector<std::byte>;

// Goes through a string because the helper returns one. Each char is converted explicitly, as
// std::byte takes no implicit conversion; a negative char keeps its bit pattern, so -1 becomes
// 0xFF.
Bytes read_file(const std::filesystem::path& p) {
    const std::string raw = testsupport::read_whole_file(p);
    Bytes out(raw.size());
    std::transform(raw.begin(), raw.end(), out.begin(), [](char c) { return std::byte(c); });
    return out;
}

// Truncation matters when `b` was shortened: without it the old tail would stay and the cut would
// not be on disk. Binary mode keeps Windows from widening newline bytes. The stream closes on
// return, so the store can open the file straight afterwards.
void write_file(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Sets the fixed header's checksum right again after a deliberate change.
void reseal_header(Bytes& b) { format::put_u32(b, 60, format::crc32(std::span(b).first(60))); }

// Read from the file itself, since the header's length varies with the record description: 159
// bytes for the agenda, 116 for the settings. It needs at least 16 bytes in `b`, so damage cases
// call it before they cut anything.
std::uint32_t header_size(const Bytes& b) { return format::get_u32(b, 12); }

// Tests here follow one cycle: write a good file through the store, load its bytes, change them,
// write them back, and see what a new open says. Where a change is meant to get past a checksum,
// that checksum is computed again, so the check under test is the one that has to object.
class StoreFormatTest : public StoreTest {
protected:
    std::filesystem::path agenda() const { return dir / "EPHEMERI.rpl"; }
    std::filesystem::path settings_file() const { return dir / "RAPPELS.rpl"; }

    // Two events share the date 10, so the key order also shows how ties are settled: by record
    // number. Record order is c, a, b, a2; key order is a, a2, b, c, which is records 2, 4, 3, 1.
    // Many expectations below rest on these four.
    void make_agenda() {
        make_keyed({event(30, "c"), event(10, "a"), event(20, "b"), event(10, "a2")});
    }
    // The same agenda as an earlier version of the store wrote it: the key in one block.
    void make_version_1_agenda() {
        // Overwriting is needed because the tests call this in a loop, with the file of the
        // previous round still in place.
        std::filesystem::copy_file(fixture("version-1"), agenda(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    static std::filesystem::path fixture(const char* folder = "") {
        return std::filesystem::path(RAPPELETTE_FIXTURES) / "store" / folder / "EPHEMERI.rpl";
    }
    // What the agenda gives opened and then read in key order: the key block is checked at
    // open, whether the key orders the records when the key is first used.
    int open_agenda(rt::store::Layout layout = keyed_layout()) {
        Event buf;
        File f(store, std::move(layout), buf.span());
        f.open(0x42);
        int c = code();
        EXPECT_EQ(f.is_open(), c == 0);
        if (c != 0) return c;
        // The bounded check and the one key order makes agree, each on an open of its own.
        f.check_key();
        // Saved at once, because the operations that follow replace the store's code.
        const int checked = code();
        // Closing and opening again makes the second check start from nothing, so it cannot lean
        // on a result the first one left in the open file.
        f.close();
        f.open(0x42);
        EXPECT_EQ(code(), 0);
        f.set(Order::Key);
        EXPECT_EQ(code(), checked) << "check_key() and set(Order::Key) disagree";
        return code();
    }
    // Opening is the whole check here: a plain file has no key whose order would have to be
    // verified later.
    int open_settings(rt::store::Layout layout = plain_layout()) {
        Settings buf;
        File f(store, std::move(layout), buf.span());
        f.open(0x42);
        return code();
    }
    // Opens for reading only, so looking at the file cannot convert or repair it. A failing ASSERT
    // leaves just this helper; the calling test goes on.
    void expect_agenda_intact() {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x40);
        ASSERT_EQ(code(), 0);
        EXPECT_EQ(comments(walk(f, buf)), (std::vector<std::string>{"c", "a", "b", "a2"}));
        EXPECT_EQ(comments(walk(f, buf, Order::Key)),
                  (std::vector<std::string>{"a", "a2", "b", "c"}));
    }
};

// Walks through the file by fixed offsets. In the header, 8 is the version, 10 the kind, 12 the
// header's size, 16 the record length, 20 the record count and 28 the size of the key area. With a
// header of 159 bytes the records end at 159 + 528 = 687, where the page begins; its 4096 bytes
// and the 20 of the directory bring the file to 4803.
TEST_F(StoreFormatTest, HeaderStartsAsDocumented) {
    make_agenda();
    Bytes b = read_file(agenda());
    // An ASSERT, since the reads below would run past the end of a shorter file.
    ASSERT_GE(b.size(), 64u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 8), "RPLSTORE");
    EXPECT_EQ(std::to_integer<int>(b[8]), 2);  // version, little-endian: the paged key
    EXPECT_EQ(std::to_integer<int>(b[9]), 0);
    EXPECT_EQ(std::to_integer<int>(b[10]), 2);  // keyed
    EXPECT_EQ(format::get_u32(b, 16), 132u);
    EXPECT_EQ(format::get_u32(b, 20), 4u);
    // One page of 4096 bytes, then the directory listing it: 16 bytes and 4 for its slot.
    EXPECT_EQ(format::get_u32(b, 28), 4096u + 16 + 4);
    EXPECT_EQ(b.size(), header_size(b) + 4 * 132 + 4096 + 16 + 4);
    // The records stand as the buffer held them, the first one right after the header.
    EXPECT_EQ(format::get_u32(b, header_size(b)), 30u);
    const std::uint32_t page_at = header_size(b) + 4 * 132;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + page_at), 4), "KPG2");
    // The page's count is followed by its entries from offset 8, and its checksum takes the last
    // four bytes. That leaves (4092 - 8) / 4 = 1021 places in a page, the figure the paged tests
    // build on.
    EXPECT_EQ(format::get_u32(b, page_at + 4), 4u);
    // Key order: records 2 and 4 (date 10, in record order), 3 (20), 1 (30).
    const std::vector<std::uint32_t> entries{
        format::get_u32(b, page_at + 8), format::get_u32(b, page_at + 12),
        format::get_u32(b, page_at + 16), format::get_u32(b, page_at + 20)};
    EXPECT_EQ(entries, (std::vector<std::uint32_t>{2, 4, 3, 1}));
    EXPECT_EQ(format::get_u32(b, page_at + 4092),
              format::crc32(std::span(b).subspan(page_at, 4092)));
    const std::uint32_t dir_at = page_at + 4096;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + dir_at), 4), "KDIR");
    EXPECT_EQ(format::get_u32(b, dir_at + 4), 1u);   // one page
    EXPECT_EQ(format::get_u32(b, dir_at + 8), 0u);   // no gap after the records
    EXPECT_EQ(format::get_u32(b, dir_at + 12), 0u);  // in slot 0
}

TEST_F(StoreFormatTest, TheCrcIsTheOneOfZipAndPng) {
    // The check value of the standard, and lengths on both sides of the eight-byte steps.
    const std::string nine = "123456789";
    Bytes b(nine.size());
    std::transform(nine.begin(), nine.end(), b.begin(), [](char c) { return std::byte(c); });
    EXPECT_EQ(format::crc32(b), 0xCBF43926u);
    // A plain reference to compare with: the register starts as all ones, takes the data lowest
    // bit first with the reflected polynomial, and is inverted at the end. Being bit by bit, it
    // shares no table or step width with the code under test.
    auto one_at_a_time = [](std::span<const std::byte> data) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::byte x : data) {
            c ^= std::to_integer<std::uint32_t>(x);
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    // The standard fixes the output of this generator for a given seed, so a failing length fails
    // again on the next run.
    std::mt19937 gen(7);
    Bytes data(100);
    for (auto& x : data) x = static_cast<std::byte>(gen() & 0xFFu);
    // Length 0 is the edge where the checksum is 0 and the continued one has to do all the work;
    // at 100 the rest is empty and the seed must come back unchanged.
    for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 100u}) {
        SCOPED_TRACE(len);
        const auto part = std::span(data).first(len);
        EXPECT_EQ(format::crc32(part), one_at_a_time(part));
        // Continued from a seed, as the store checks a block a piece at a time.
        EXPECT_EQ(format::crc32(std::span(data).subspan(len), format::crc32(part)),
                  one_at_a_time(data));
    }
}

// The figures the format doc gives for the program's two files, on files just created.
TEST_F(StoreFormatTest, NewFilesHaveTheDocumentedSizesAndGenerationOne) {
    {
        // The inner block ends the life of both Files, so they are closed before their bytes are
        // read.
        Event e;
        File f(store, keyed_layout(), e.span());
        f.create();
        Settings s;
        File g(store, plain_layout(), s.span());
        g.create();
        ASSERT_EQ(code(), 0);
    }
    struct Case {
        std::filesystem::path file;
        std::uint32_t header, size;
        std::vector<int> components;  // the description's last bytes: count, then u16 each
    };
    // The agenda's 175 bytes are its header and an empty directory: 159 + 16, with no page while
    // there are no records. The settings file is its header alone. The component bytes 1, 0, 0
    // mean one key component, field number 0; the single 0 means no key.
    const Case cases[] = {{agenda(), 159, 175, {1, 0, 0}}, {settings_file(), 116, 116, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        Bytes b = read_file(c.file);
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(header_size(b), c.header);
        EXPECT_EQ(format::get_u32(b, 24), 1u);  // the first generation
        std::vector<int> tail;
        // The component list closes the header, so it is found by counting back from the header's
        // end: for the agenda, bytes 156 to 158.
        for (std::size_t i = c.header - c.components.size(); i < c.header; ++i) {
            tail.push_back(std::to_integer<int>(b[i]));
        }
        EXPECT_EQ(tail, c.components);
    }
}

TEST_F(StoreFormatTest, TheSameOperationsGiveTheSameBytesOnEveryPlatform) {
    // The fixture was written by this store; a file made here must match it byte for byte.
    make_agenda();
    ASSERT_TRUE(std::filesystem::exists(fixture()));
    // Nothing that differs between runs or machines, such as a time or the native byte order, may
    // get into the file. Changing the events of make_agenda() or the order of its steps also
    // changes these bytes, and the fixture has to follow.
    EXPECT_EQ(read_file(agenda()), read_file(fixture()));
    // copy_file without an overwrite option refuses an existing target, so the file just made must
    // go first. After this the fixture itself is read, which shows that a file written elsewhere
    // works here.
    std::filesystem::remove(agenda());
    std::filesystem::copy_file(fixture(), agenda());
    expect_agenda_intact();
}

// Each write starts from a new copy of the old file, because the first one already converts it.
// The writes cover a key that grows, stays, moves and shrinks, since each of these has to carry
// the old key over.
TEST_F(StoreFormatTest, AVersion1AgendaIsReadAndMovesToPagesWithItsFirstWrite) {
    using Write = std::function<void(File&, Event&)>;
    const std::pair<const char*, Write> writes[] = {
        {"add",
         [](File& f, Event& e) {
             e = event(25, "d");
             f.add();
         }},
        {"put of the same key",
         [](File& f, Event& e) {
             f.get(1);
             // The new contents are set after get(1), because get reads the record into this same
             // buffer and would overwrite them.
             e = event(30, "c!");
             f.put();
         }},
        {"put of another key",
         [](File& f, Event& e) {
             f.get(1);
             e = event(5, "c");
             f.put();
         }},
        {"erase of the last record",
         [](File& f, Event&) {
             f.get(4);
             f.erase();
         }},
        {"erase of the first record",
         [](File& f, Event&) {
             f.get(1);
             f.erase();
         }},
    };
    // Matched to `writes` by position, so an added write needs its row here in the same place. The
    // event dated 25 goes between b (20) and c (30); c moved to date 5 comes first; erasing record
    // 4 removes a2, and erasing record 1 removes c.
    const std::vector<std::vector<std::string>> key_orders = {{"a", "a2", "b", "d", "c"},
                                                              {"a", "a2", "b", "c!"},
                                                              {"c", "a", "a2", "b"},
                                                              {"a", "b", "c"},
                                                              {"a", "a2", "b"}};
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        SCOPED_TRACE(writes[i].first);
        make_version_1_agenda();
        // Confirms the starting point: with a fixture already at version 2 the test would pass
        // without any conversion.
        ASSERT_EQ(read_file(agenda())[8], std::byte{1});
        expect_agenda_intact();  // read as it stands, in both orders
        {
            Event buf;
            File f(store, keyed_layout(), buf.span());
            f.open(0x42);
            ASSERT_EQ(code(), 0);
            writes[i].second(f, buf);
            ASSERT_EQ(code(), 0);
        }
        const Bytes b = read_file(agenda());
        // Holds also for the put that keeps its key: any of these writes moves the file to pages,
        // even when the order of the entries stays the same.
        EXPECT_EQ(b[8], std::byte{2});
        EXPECT_EQ(open_agenda(), 0);
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x40);
        EXPECT_EQ(comments(walk(f, buf, Order::Key)), key_orders[i]);
    }
}

// `what` names the case in a failure, `apply` changes the loaded bytes in memory, and `code` is
// what opening and checking the file must then give.
struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    int code;
};

// The reader stands on "a" in a key kept in one block when the writer converts that key to pages.
// Its place must survive the change of layout, with no entry skipped or given twice.
TEST_F(StoreFormatTest, AWalkInKeyOrderGoesOnWhenAnotherOpenMovesTheKeyToPages) {
    make_version_1_agenda();
    Event mine, theirs;
    File reader(store, keyed_layout(), mine.span());
    File writer(store, keyed_layout(), theirs.span());
    reader.open(0x42);
    writer.open(0x42);
    // Both Files report through the one store, so code() speaks for the operation just before it
    // and has to be asked at once.
    ASSERT_EQ(code(), 0);
    reader.set(Order::Key);
    reader.next();
    ASSERT_EQ(mine.comment(), "a");
    theirs = event(25, "d");
    writer.add();  // the first write: the key moves to pages
    ASSERT_EQ(code(), 0);
    std::vector<std::string> rest;
    while (!reader.eof()) {
        reader.next();
        ASSERT_EQ(code(), 0);
        rest.push_back(mine.comment());
    }
    // "d" is expected although it was added during the walk: its date 25 lies ahead of the
    // reader's place, between b and c.
    EXPECT_EQ(rest, (std::vector<std::string>{"a2", "b", "d", "c"}));
}

// An agenda as version 1 wrote it, damaged in every way its layout allows.
TEST_F(StoreFormatTest, DamagedKeyedFilesAreRecognised) {
    // The code tells what can be saved. Damage to header, description or records gives 47, as
    // there is nothing reliable to build from; damage confined to the key gives 46. Offsets of the
    // form header_size(b) + 4 * 132 point just past the four records, where the key block starts.
    const Damage cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }, 47},
        {"shorter than a header", [](Bytes& b) { b.resize(40); }, 47},
        {"cut inside the description", [](Bytes& b) { b.resize(70); }, 47},
        {"bad magic", [](Bytes& b) { b[0] = std::byte{'X'}; }, 47},
        {"header checksum", [](Bytes& b) { b[20] ^= std::byte{1}; }, 47},
        {"description checksum", [](Bytes& b) { b[66] ^= std::byte{0x20}; }, 47},
        {"unknown version",
         [](Bytes& b) {
             // Resealed so that the version number itself is refused; otherwise the checksum would
             // object first and hide that check.
             b[8] = std::byte{3};
             reseal_header(b);
         },
         47},
        {"version 2 over a key in one block",
         [](Bytes& b) {
             b[8] = std::byte{2};
             reseal_header(b);
         },
         47},
        {"reserved byte set",
         [](Bytes& b) {
             b[11] = std::byte{1};
             reseal_header(b);
         },
         47},
        {"a byte of the zero area set",
         [](Bytes& b) {
             b[50] = std::byte{0x80};
             reseal_header(b);
         },
         47},
        {"count beyond the records",
         [](Bytes& b) {
             format::put_u32(b, 20, 1000);
             // The key size is raised to suit 1000 records, so the header agrees with itself and
             // only the file's real length contradicts it.
             format::put_u32(b, 28, format::key_block_size(1000));
             reseal_header(b);
         },
         47},
        {"cut inside the records", [](Bytes& b) { b.resize(header_size(b) + 200); }, 47},
        {"key block missing", [](Bytes& b) { b.resize(header_size(b) + 4 * 132); }, 46},
        {"key cut short", [](Bytes& b) { b.resize(b.size() - 2); }, 46},
        {"bytes after the key", [](Bytes& b) { b.push_back(std::byte{0}); }, 46},
        {"key entry changed", [](Bytes& b) { b[header_size(b) + 4 * 132 + 9] ^= std::byte{3}; },
         46},
        {"key magic", [](Bytes& b) { b[header_size(b) + 4 * 132] = std::byte{'Q'}; }, 46},
        {"key in the wrong order with a good checksum",
         [](Bytes& b) {
             const std::size_t at = header_size(b) + 4 * 132;
             // Four entries encode to a block as long as the one replaced, so the copy fits. The
             // order 1, 2, 3, 4 means dates 30, 10, 20, 10, which falls at the second entry.
             auto block = format::encode_key(std::vector<std::uint32_t>{1, 2, 3, 4});
             std::copy(block.begin(), block.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
         },
         46},
        {"record changed behind the key's back",
         [](Bytes& b) { format::put_u32(b, header_size(b), 5); },  // record 1: date 30 -> 5
         46},
        {"key listing a record twice with a good checksum",
         [](Bytes& b) {
             const std::size_t at = header_size(b) + 4 * 132;
             // The dates read 10, 10, 20, 20 and never fall, so comparing dates alone would miss
             // this: record 3 appears twice and record 1 not at all.
             auto block = format::encode_key(std::vector<std::uint32_t>{2, 4, 3, 3});
             std::copy(block.begin(), block.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
         },
         46},
        {"key listing a record beyond the file with a good checksum",
         [](Bytes& b) {
             const std::size_t at = header_size(b) + 4 * 132;
             auto block = format::encode_key(std::vector<std::uint32_t>{2, 4, 3, 9});
             std::copy(block.begin(), block.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
         },
         46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_version_1_agenda();
        Bytes b = read_file(agenda());
        c.apply(b);
        write_file(agenda(), b);
        EXPECT_EQ(open_agenda(), c.code);
        if (c.code == 46) {
            // The text can still be read after open_agenda() has returned, because the error
            // belongs to the store and outlives the File that caused it.
            EXPECT_EQ(store.error().text, "Key File Must Be Rebuilt");
            Event buf;
            File f(store, keyed_layout(), buf.span());
            f.build();
            EXPECT_EQ(code(), 0);
            // It is not enough that build reports success: the rebuilt key must also pass both key
            // checks.
            EXPECT_EQ(open_agenda(), 0);
        } else {
            EXPECT_EQ(store.error().text, "Invalid Record Declaration");
            Event buf;
            File f(store, keyed_layout(), buf.span());
            f.build();  // nothing to build a key from
            EXPECT_EQ(code(), 47);
        }
    }
}

// A paged agenda of two pages: 1500 events, written in one change, so laid out as 750 and 750.
class StorePagedFormatTest : public StoreFormatTest {
protected:
    // More than the 1021 entries one page can take, so two pages are needed. The records end at
    // 159 + 1500 * 132 = 198159; page 1 starts at 202255 and the directory at 206351. A change to
    // the header's length or the record's moves them all.
    static constexpr std::uint32_t kEvents = 1500;
    static constexpr std::size_t kRecordsEnd = 159 + std::size_t{kEvents} * 132;
    static constexpr std::size_t kPage0 = kRecordsEnd;
    static constexpr std::size_t kPage1 = kRecordsEnd + 4096;
    static constexpr std::size_t kDirectory = kRecordsEnd + 2 * 4096;

    void make_paged_agenda() {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        std::vector<Event> events;
        for (std::uint32_t i = 0; i < kEvents; ++i) {
            // Dates out of record order, so that the key is not merely 1, 2, 3...
            events.push_back(event(static_cast<std::int32_t>((i * 7919) % kEvents), "e"));
        }
        write_at_once(f, events);
    }
    static std::vector<std::uint32_t> page_entries(const Bytes& b, std::size_t at) {
        std::vector<std::uint32_t> e;
        EXPECT_TRUE(pages::decode_page(std::span(b).subspan(at, 4096), e));
        return e;
    }
    // The page is encoded anew and so carries a valid checksum: the damage lies only in what its
    // entries say.
    static void put_page(Bytes& b, std::size_t at, const std::vector<std::uint32_t>& entries) {
        auto page = pages::encode_page(entries);
        std::copy(page.begin(), page.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Needs exactly two slots: the new directory is then as long as the old one, 16 + 2 * 4 = 24
    // bytes, and a longer list would be copied past the end of the file's bytes.
    static void put_directory(Bytes& b, const std::vector<std::uint32_t>& slots) {
        auto dir = pages::encode_directory(slots, 0);
        std::copy(dir.begin(), dir.end(), b.begin() + static_cast<std::ptrdiff_t>(kDirectory));
    }
};

TEST_F(StorePagedFormatTest, DamagedPagedKeysAreRecognised) {
    const Damage cases[] = {
        {"the area's size no geometry of this many records (too many pages)",
         [](Bytes& b) {
             // The size of an area with fifty pages, each 4096 bytes and a 4-byte slot. Fifty
             // pages would hold only 30 of the 1500 records each, too few for a page. As the
             // header makes this claim, the code is 47 and not 46.
             format::put_u32(b, 28, 16 + 4100 * 50);
             reseal_header(b);
         },
         47},
        {"key area cut short", [](Bytes& b) { b.resize(b.size() - 2); }, 46},
        {"bytes after the directory", [](Bytes& b) { b.push_back(std::byte{0}); }, 46},
        {"key area missing", [](Bytes& b) { b.resize(kRecordsEnd); }, 46},
        {"page magic", [](Bytes& b) { b[kPage1] = std::byte{'Q'}; }, 46},
        {"page entry changed", [](Bytes& b) { b[kPage0 + 40] ^= std::byte{1}; }, 46},
        {"directory magic", [](Bytes& b) { b[kDirectory + 1] = std::byte{'Q'}; }, 46},
        {"directory checksum", [](Bytes& b) { b[kDirectory + 12] ^= std::byte{1}; }, 46},
        {"directory listing a slot twice with a good checksum",
         [](Bytes& b) {
             put_directory(b, {0, 0});
         },
         46},
        {"directory listing a slot beyond the pages with a good checksum",
         [](Bytes& b) {
             put_directory(b, {0, 2});
         },
         46},
        {"a page with fewer entries than a page may have, good checksums",
         [](Bytes& b) {
             // The counts run like this: 750 entries plus 740 of the other page make 1490; 1021 of
             // them fill page 0 and leave 469, which with the last 10 gives 479.
             auto e0 = page_entries(b, kPage0);
             auto e1 = page_entries(b, kPage1);
             e0.insert(e0.end(), e1.begin(), e1.end() - 10);
             e1.erase(e1.begin(), e1.end() - 10);
             put_page(b, kPage0, std::vector<std::uint32_t>(e0.begin(), e0.begin() + 1021));
             e0.erase(e0.begin(), e0.begin() + 1021);
             e0.insert(e0.end(), e1.begin(), e1.end());
             put_page(b, kPage1, e0);  // 479 entries, well over a quarter: sound...
             // ...then one of 10: too empty for a key of two pages.
             put_page(b, kPage1, std::vector<std::uint32_t>(e0.end() - 10, e0.end()));
         },
         46},
        {"an entry fewer than there are records, good checksums",
         [](Bytes& b) {
             auto e = page_entries(b, kPage1);
             // Page 1 keeps 749 entries in good order, so the total of 1499 against 1500 records
             // is what gives it away.
             e.pop_back();
             put_page(b, kPage1, e);
         },
         46},
        {"pages out of key order with good checksums",
         [](Bytes& b) {
             // The pages stay where they are and only their listed order turns round, so dates 750
             // to 1499 would come before 0 to 749.
             put_directory(b, {1, 0});
         },
         46},
        {"a page listing a record twice with a good checksum",
         [](Bytes& b) {
             auto e = page_entries(b, kPage1);
             // The repeated entry has the same date as its neighbour, so the order still does not
             // fall; the check must notice the equal record numbers.
             e[1] = e[0];
             put_page(b, kPage1, e);
         },
         46},
        {"record changed behind the key's back",
         [](Bytes& b) { format::put_u32(b, 159, 100000); },  // record 1: the last date now
         46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_paged_agenda();
        Bytes b = read_file(agenda());
        // Checks the fixed offsets against the real file, 206375 bytes, before any case writes at
        // them.
        ASSERT_EQ(b.size(), kDirectory + 16 + 8);
        c.apply(b);
        write_file(agenda(), b);
        EXPECT_EQ(open_agenda(), c.code);
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.build();
        // build must repair every key fault but refuse the case whose header is wrong, even though
        // its records are untouched.
        EXPECT_EQ(code(), c.code == 46 ? 0 : 47);
        if (c.code == 46) {
            EXPECT_EQ(open_agenda(), 0);
        }
        std::filesystem::remove(agenda());
    }
}

TEST_F(StoreFormatTest, BuildRepairsTheKeyAndKeepsTheRecords) {
    make_agenda();
    Bytes b = read_file(agenda());
    // Cuts the file right after the last record, so the whole key is gone while the header still
    // promises one.
    b.resize(header_size(b) + 4 * 132);
    write_file(agenda(), b);
    ASSERT_EQ(open_agenda(), 46);
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.build();
    ASSERT_EQ(code(), 0);
    // A successful build leaves the File closed; a caller has to open it before reading.
    EXPECT_FALSE(f.is_open());
    expect_agenda_intact();
}

// The records are the authority: build does not try to keep the old key's order but sorts by the
// dates it finds, so "c" moves from last place to first.
TEST_F(StoreFormatTest, BuildAfterARecordChangedBehindTheKeyFollowsTheRecords) {
    make_agenda();
    Bytes b = read_file(agenda());
    format::put_u32(b, header_size(b), 5);  // "c" now dated 5: first in key order
    write_file(agenda(), b);
    ASSERT_EQ(open_agenda(), 46);
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.build();
    f.open(0x40);
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(comments(walk(f, buf, Order::Key)), (std::vector<std::string>{"c", "a", "a2", "b"}));
}

TEST_F(StoreFormatTest, AKeyThatNoLongerOrdersTheRecordsIsFoundWhenTheKeyIsUsed) {
    make_agenda();
    Bytes b = read_file(agenda());
    format::put_u32(b, header_size(b), 5);  // "c" now dated 5, its key entry left in place
    write_file(agenda(), b);
    Event buf;
    File f(store, keyed_layout(), buf.span());
    // A walk in record order never reads the key, so it goes on as the records stand.
    f.open(0x22);
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(comments(walk(f, buf)), (std::vector<std::string>{"c", "a", "b", "a2"}));
    // The failure comes only with the first use of the key, and it does not close the file: the
    // walk in record order after it must still give all four records.
    f.set(Order::Key);
    EXPECT_EQ(code(), 46);
    EXPECT_EQ(comments(walk(f, buf)), (std::vector<std::string>{"c", "a", "b", "a2"}));
    // The File is still open after the 46, so it is closed before the key is built.
    f.close();
    f.build();
    ASSERT_EQ(code(), 0);
    f.open(0x40);
    f.set(Order::Key);
    ASSERT_EQ(code(), 0);
    EXPECT_EQ(comments(walk(f, buf, Order::Key)), (std::vector<std::string>{"c", "a", "a2", "b"}));
}

TEST_F(StoreFormatTest, BuildOfAMissingOrPlainFile) {
    Event e;
    File keyed(store, keyed_layout(), e.span());
    keyed.build();
    EXPECT_EQ(code(), rt::store::kFileNotFound);
    make_plain({settings(1, 2)});
    // Kept to show that build on a file without a key succeeds without writing, down to the
    // generation number in the header.
    Bytes before = read_file(settings_file());
    Settings s;
    File plain(store, plain_layout(), s.span());
    plain.build();
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(read_file(settings_file()), before);
}

TEST_F(StoreFormatTest, DamagedPlainFilesAreRecognised) {
    // Every case gives 47, as there is no key to blame. A whole extra record of 8 bytes is refused
    // like half a one, because the length must match the header's count exactly. The checksum case
    // flips a bit at offset 24, the generation, where no other rule would notice.
    const Damage cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }, 47},
        {"bad magic", [](Bytes& b) { b[3] = std::byte{0}; }, 47},
        {"half a record more", [](Bytes& b) { b.resize(b.size() + 3); }, 47},
        {"a record more", [](Bytes& b) { b.resize(b.size() + 8); }, 47},
        {"half a record less", [](Bytes& b) { b.resize(b.size() - 3); }, 47},
        {"header checksum", [](Bytes& b) { b[24] ^= std::byte{0x80}; }, 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Create starts the file over whatever state the previous case left it in, so the rounds
        // need no clearing.
        make_plain({settings(1, 2), settings(3, 4)});
        Bytes b = read_file(settings_file());
        c.apply(b);
        write_file(settings_file(), b);
        EXPECT_EQ(open_settings(), c.code);
    }
}

TEST_F(StoreFormatTest, ARecordDeclarationThatDiffersGives47) {
    using Change = std::function<void(rt::store::Layout&)>;
    // Declarations that differ from the one stored in the file's description. The file is sound in
    // every case; the refusal keeps records from being read through fields that do not fit them.
    const std::pair<const char*, Change> cases[] = {
        {"record length", [](rt::store::Layout& l) { l.record_length = 133; }},
        {"field offset", [](rt::store::Layout& l) { l.fields[2].offset = 11; }},
        {"field size", [](rt::store::Layout& l) { l.fields[1].size = 7; }},
        {"field type",
         [](rt::store::Layout& l) {
             l.fields[1].type = rt::store::FieldType::Long;
             // The size changes along with the type because a Long takes 4 bytes; otherwise the
             // declaration would be refused for itself and not for differing from the file.
             l.fields[1].size = 4;
         }},
        {"one field more",
         [](rt::store::Layout& l) {
             l.fields.push_back({"X", rt::store::FieldType::Text, 0, 1});
         }},
        {"key component", [](rt::store::Layout& l) { l.key = {"UNIQUE"}; }},
        {"two key components",
         [](rt::store::Layout& l) {
             l.key = {"DATEEVENEMENT", "UNIQUE"};
         }},
        {"plain kind",
         [](rt::store::Layout& l) {
             l.kind = rt::store::Kind::Plain;
             l.key.clear();
         }},
    };
    // Made once for all cases: a refused open must leave the file as it was, which the last open
    // of this test confirms.
    make_agenda();
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        auto l = keyed_layout();
        change(l);
        EXPECT_EQ(open_agenda(l), 47);
    }
    // Names are the declaration's, not the records': other names open the same file.
    auto renamed = keyed_layout();
    renamed.prefix = "EVT";
    renamed.fields[0].name = "QUAND";
    renamed.key = {"QUAND"};
    renamed.key_name = "PARDATE";
    EXPECT_EQ(open_agenda(renamed), 0);
}

TEST_F(StoreFormatTest, AnUnusableDeclarationGives47) {
    using Change = std::function<void(rt::store::Layout&)>;
    // These are wrong in themselves, before any file is looked at. A name may not lead out of the
    // store's folder, and the backslash is refused on every platform, also where it is an ordinary
    // character in a file name.
    const std::pair<const char*, Change> cases[] = {
        {"empty name", [](rt::store::Layout& l) { l.name.clear(); }},
        {"name with a path", [](rt::store::Layout& l) { l.name = "../EPHEMERI"; }},
        {"name with a separator", [](rt::store::Layout& l) { l.name = "A\\B"; }},
        {"field beyond the record", [](rt::store::Layout& l) { l.fields[2].size = 121; }},
        {"LONG of 3 bytes", [](rt::store::Layout& l) { l.fields[0].size = 3; }},
        {"key on no field", [](rt::store::Layout& l) { l.key = {"NOWHERE"}; }},
        {"keyed without key", [](rt::store::Layout& l) { l.key.clear(); }},
        {"zero record length",
         [](rt::store::Layout& l) {
             l.record_length = 0;
             l.fields.clear();
             l.key.clear();
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        auto l = keyed_layout();
        change(l);
        // Sized from the changed declaration, so that the buffer's length is not what gets
        // refused.
        std::vector<std::byte> buf(l.record_length);
        File f(store, l, buf);
        f.create();
        EXPECT_EQ(code(), 47);
        f.open(0x42);
        EXPECT_EQ(code(), 47);
    }
    // Checked after all the creates: a declaration must be refused before anything is written, or
    // files would remain here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // A buffer of another length than the record is no usable declaration either.
    std::vector<std::byte> small(100);
    File f(store, keyed_layout(), small);
    f.create();
    EXPECT_EQ(code(), 47);
}

// Beyond the hand-made cases, this looks for combinations nobody listed. Whatever the bytes have
// become, the store must either refuse with 46 or 47, or give a file that can be walked in both
// orders and added to.
TEST_F(StoreFormatTest, RandomDamageGivesACodeNeverACrash) {
    // A fixed seed: the same damage on every run and every platform.
    std::mt19937 rng(20240607);
    make_agenda();
    const Bytes good = read_file(agenda());
    int seen[3] = {0, 0, 0};  // opened, 46, 47
    for (int round = 0; round < 400; ++round) {
        Bytes b = good;
        const int hits = 1 + static_cast<int>(rng() % 4);
        for (int h = 0; h < hits; ++h) {
            // Half the draws flip one bit, a quarter cut the file at a random length and a quarter
            // lengthen it.
            switch (rng() % 4) {
                case 0:
                case 1:
                    // An earlier hit may have cut the file to nothing, and a remainder by zero is
                    // undefined.
                    if (!b.empty()) b[rng() % b.size()] ^= std::byte(1u << (rng() % 8));
                    break;
                case 2:
                    // The + 1 lets the full length be drawn too and keeps the divisor above zero
                    // for an empty file.
                    b.resize(rng() % (b.size() + 1));
                    break;
                default:
                    b.resize(b.size() + rng() % 300, std::byte(rng() & 0xFF));
                    break;
            }
        }
        write_file(agenda(), b);
        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x42);
        int c = code();
        ASSERT_TRUE(c == 0 || c == 46 || c == 47) << "round " << round << " code " << c;
        // An open that succeeds has not yet judged the key's order. From here `c` takes the key's
        // verdict, so a key found wrong only now is counted and rebuilt like one refused at the
        // open.
        if (c == 0) {
            f.check_key();
            const int checked = code();
            ASSERT_TRUE(checked == 0 || checked == 46) << "round " << round << " code " << checked;
            f.close();
            f.open(0x42);
            ASSERT_EQ(code(), 0) << "round " << round;
            f.set(Order::Key);
            c = code();
            ASSERT_EQ(c, checked) << "round " << round;
            // Closed so that the build below starts from a closed file, as it does when the open
            // itself gave 46.
            if (c == 46) f.close();
        }
        if (c == 46) {
            ++seen[1];
            f.build();
            ASSERT_EQ(code(), 0) << "round " << round;
            f.open(0x42);
            ASSERT_EQ(code(), 0) << "round " << round;
        }
        if (c == 47) ++seen[2];
        // Reached by files that opened as they were and by those just rebuilt; a 47 leaves nothing
        // open, and the round ends there.
        if (f.is_open()) {
            if (c == 0) ++seen[0];
            // Whatever opened can be walked both ways and written.
            const auto by_record = walk(f, buf);
            const auto by_key = walk(f, buf, Order::Key);
            EXPECT_EQ(by_record.size(), by_key.size());
            EXPECT_EQ(static_cast<std::size_t>(f.records()), by_record.size());
            for (std::size_t i = 1; i < by_key.size(); ++i) {
                EXPECT_LE(by_key[i - 1].date(), by_key[i].date());
            }
            // Set after the walks, since they read every record into this buffer.
            buf = event(1, "added");
            f.add();
            EXPECT_EQ(code(), 0);
        }
    }
    // Makes sure the damage was strong enough: if neither code had turned up, the branches above
    // would have passed without being run.
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

}  // namespace
}  // namespace storetest
