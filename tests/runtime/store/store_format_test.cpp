// The bytes on disk: what is recognised as damaged (47 for the file, 46 for its key), what build
// repairs, and that a file is the same bytes on every platform.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "runtime/store/format.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::File;
using rt::store::Order;
namespace format = rt::store::format;

using Bytes = std::vector<std::byte>;

Bytes read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes out(raw.size());
    std::transform(raw.begin(), raw.end(), out.begin(), [](char c) { return std::byte(c); });
    return out;
}

void write_file(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Sets the fixed header's checksum right again after a deliberate change.
void reseal_header(Bytes& b) { format::put_u32(b, 60, format::crc32(std::span(b).first(60))); }

std::uint32_t header_size(const Bytes& b) { return format::get_u32(b, 12); }

class StoreFormatTest : public StoreTest {
protected:
    std::filesystem::path agenda() const { return dir / "EPHEMERI.rpl"; }
    std::filesystem::path settings_file() const { return dir / "RAPPELS.rpl"; }

    void make_agenda() {
        make_keyed({event(30, "c"), event(10, "a"), event(20, "b"), event(10, "a2")});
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
        const int checked = code();
        f.close();
        f.open(0x42);
        EXPECT_EQ(code(), 0);
        f.set(Order::Key);
        EXPECT_EQ(code(), checked) << "check_key() and set(Order::Key) disagree";
        return code();
    }
    int open_settings(rt::store::Layout layout = plain_layout()) {
        Settings buf;
        File f(store, std::move(layout), buf.span());
        f.open(0x42);
        return code();
    }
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

TEST_F(StoreFormatTest, HeaderStartsAsDocumented) {
    make_agenda();
    Bytes b = read_file(agenda());
    ASSERT_GE(b.size(), 64u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 8), "RPLSTORE");
    EXPECT_EQ(std::to_integer<int>(b[8]), 1);  // version, little-endian
    EXPECT_EQ(std::to_integer<int>(b[9]), 0);
    EXPECT_EQ(std::to_integer<int>(b[10]), 2);  // keyed
    EXPECT_EQ(format::get_u32(b, 16), 132u);
    EXPECT_EQ(format::get_u32(b, 20), 4u);
    EXPECT_EQ(b.size(), header_size(b) + 4 * 132 + 12 + 4 * 4);
    // The records stand as the buffer held them, the first one right after the header.
    EXPECT_EQ(format::get_u32(b, header_size(b)), 30u);
    const std::uint32_t key_at = header_size(b) + 4 * 132;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + key_at), 4), "KEY1");
    EXPECT_EQ(format::get_u32(b, key_at + 8), 2u);  // the first in key order: record 2 (date 10)
}

// The figures the format doc gives for the program's two files, on files just created.
TEST_F(StoreFormatTest, NewFilesHaveTheDocumentedSizesAndGenerationOne) {
    {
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
    const Case cases[] = {{agenda(), 159, 171, {1, 0, 0}}, {settings_file(), 116, 116, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        Bytes b = read_file(c.file);
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(header_size(b), c.header);
        EXPECT_EQ(format::get_u32(b, 24), 1u);  // the first generation
        std::vector<int> tail;
        for (std::size_t i = c.header - c.components.size(); i < c.header; ++i) {
            tail.push_back(std::to_integer<int>(b[i]));
        }
        EXPECT_EQ(tail, c.components);
    }
}

TEST_F(StoreFormatTest, TheSameOperationsGiveTheSameBytesOnEveryPlatform) {
    // The fixture was written by this store; a file made here must match it byte for byte.
    make_agenda();
    const auto fixture = std::filesystem::path(RAPPELETTE_FIXTURES) / "store" / "EPHEMERI.rpl";
    ASSERT_TRUE(std::filesystem::exists(fixture));
    EXPECT_EQ(read_file(agenda()), read_file(fixture));
    std::filesystem::remove(agenda());
    std::filesystem::copy_file(fixture, agenda());
    expect_agenda_intact();
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    int code;
};

TEST_F(StoreFormatTest, DamagedKeyedFilesAreRecognised) {
    const Damage cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }, 47},
        {"shorter than a header", [](Bytes& b) { b.resize(40); }, 47},
        {"cut inside the description", [](Bytes& b) { b.resize(70); }, 47},
        {"bad magic", [](Bytes& b) { b[0] = std::byte{'X'}; }, 47},
        {"header checksum", [](Bytes& b) { b[20] ^= std::byte{1}; }, 47},
        {"description checksum", [](Bytes& b) { b[66] ^= std::byte{0x20}; }, 47},
        {"unknown version",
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
        make_agenda();
        Bytes b = read_file(agenda());
        c.apply(b);
        write_file(agenda(), b);
        EXPECT_EQ(open_agenda(), c.code);
        if (c.code == 46) {
            EXPECT_EQ(store.error().text, "Key File Must Be Rebuilt");
            Event buf;
            File f(store, keyed_layout(), buf.span());
            f.build();
            EXPECT_EQ(code(), 0);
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

TEST_F(StoreFormatTest, BuildRepairsTheKeyAndKeepsTheRecords) {
    make_agenda();
    Bytes b = read_file(agenda());
    b.resize(header_size(b) + 4 * 132);
    write_file(agenda(), b);
    ASSERT_EQ(open_agenda(), 46);
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.build();
    ASSERT_EQ(code(), 0);
    EXPECT_FALSE(f.is_open());
    expect_agenda_intact();
}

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
    f.set(Order::Key);
    EXPECT_EQ(code(), 46);
    EXPECT_EQ(comments(walk(f, buf)), (std::vector<std::string>{"c", "a", "b", "a2"}));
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
    Bytes before = read_file(settings_file());
    Settings s;
    File plain(store, plain_layout(), s.span());
    plain.build();
    EXPECT_EQ(code(), 0);
    EXPECT_EQ(read_file(settings_file()), before);
}

TEST_F(StoreFormatTest, DamagedPlainFilesAreRecognised) {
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
        make_plain({settings(1, 2), settings(3, 4)});
        Bytes b = read_file(settings_file());
        c.apply(b);
        write_file(settings_file(), b);
        EXPECT_EQ(open_settings(), c.code);
    }
}

TEST_F(StoreFormatTest, ARecordDeclarationThatDiffersGives47) {
    using Change = std::function<void(rt::store::Layout&)>;
    const std::pair<const char*, Change> cases[] = {
        {"record length", [](rt::store::Layout& l) { l.record_length = 133; }},
        {"field offset", [](rt::store::Layout& l) { l.fields[2].offset = 11; }},
        {"field size", [](rt::store::Layout& l) { l.fields[1].size = 7; }},
        {"field type",
         [](rt::store::Layout& l) {
             l.fields[1].type = rt::store::FieldType::Long;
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
        std::vector<std::byte> buf(l.record_length);
        File f(store, l, buf);
        f.create();
        EXPECT_EQ(code(), 47);
        f.open(0x42);
        EXPECT_EQ(code(), 47);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // A buffer of another length than the record is no usable declaration either.
    std::vector<std::byte> small(100);
    File f(store, keyed_layout(), small);
    f.create();
    EXPECT_EQ(code(), 47);
}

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
            switch (rng() % 4) {
                case 0:
                case 1:
                    if (!b.empty()) b[rng() % b.size()] ^= std::byte(1u << (rng() % 8));
                    break;
                case 2:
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
            buf = event(1, "added");
            f.add();
            EXPECT_EQ(code(), 0);
        }
    }
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

}  // namespace
}  // namespace storetest
