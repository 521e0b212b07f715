// A file cut short under an open File: every operation gives a code and a walk (eof, next) ends
// within the records the header promised, whatever it meets.

#include <filesystem>

#include "support/fault_file_system.h"
#include "runtime/store/file_system.h"
#include "runtime/store/format.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
namespace format = rt::store::format;
namespace fs = std::filesystem;

class StoreHostileTest : public StoreTest {
public:
    std::uint64_t header_size(const Layout& l) const {
        return format::encode_header(l, 0, 1).size();
    }
};

struct Cut {
    const char* what;
    bool keyed;
    int read_first;  // records read before the cut
    // Where the file ends, in records past the header (fractions cut inside a record).
    double keep_records;
};

TEST_F(StoreHostileTest, AFileCutShortUnderAnOpenFileEndsTheWalk) {
    const Cut cuts[] = {
        {"agenda cut inside record 2 before the walk", true, 0, 1.5},
        {"agenda cut inside record 3 during the walk", true, 1, 2.5},
        {"agenda cut to its header during the walk", true, 2, 0},
        {"settings cut inside record 2 before the walk", false, 0, 1.5},
        {"settings cut inside record 3 during the walk", false, 1, 2.25},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        Event ebuf;
        Settings sbuf;
        const Layout l = c.keyed ? keyed_layout() : plain_layout();
        if (c.keyed) {
            make_keyed({event(30, "c"), event(10, "a"), event(20, "b")});
        } else {
            make_plain({settings(1, 1), settings(2, 2), settings(3, 3)});
        }
        File f(store, l, c.keyed ? ebuf.span() : sbuf.span());
        f.open(0x42);
        ASSERT_EQ(code(), 0);
        f.set();
        for (int i = 0; i < c.read_first; ++i) f.next();
        ASSERT_EQ(code(), 0);
        const auto size =
            static_cast<std::uint64_t>(static_cast<double>(header_size(l)) +
                                       c.keep_records * static_cast<double>(l.record_length));
        // Cut by another program that shares the file (42h lets it write, on Windows too).
        rt::store::OpenOptions o;
        o.write = true;
        o.sharing = false;
        auto other = rt::store::platform_file_system()->open(f.path(), o);
        ASSERT_TRUE(other.ok()) << other.error.text;
        ASSERT_TRUE(other.value->resize(size).ok());
        other.value.reset();

        // The reminder's walk: as long as eof() says a record follows, next() reads it. Records
        // are read a piece at a time, so one read before the cut may still be served: whole,
        // as it stood. What could not be read leaves the buffer as the last good read made it.
        using Bytes = std::vector<std::byte>;
        auto bytes_of = [](const auto& r) { return Bytes(r.bytes.begin(), r.bytes.end()); };
        const std::vector<Bytes> originals =
            c.keyed ? std::vector<Bytes>{bytes_of(event(30, "c")), bytes_of(event(10, "a")),
                                         bytes_of(event(20, "b"))}
                    : std::vector<Bytes>{bytes_of(settings(1, 1)), bytes_of(settings(2, 2)),
                                         bytes_of(settings(3, 3))};
        auto buffer = [&] { return c.keyed ? bytes_of(ebuf) : bytes_of(sbuf); };
        int steps = 0;
        while (!f.eof() && steps <= 3) {
            const Bytes before = buffer();
            f.next();
            ++steps;
            const Bytes now = buffer();
            if (code() == 0) {
                ASSERT_GE(f.current_record(), 1);
                EXPECT_EQ(now, originals[static_cast<std::size_t>(f.current_record() - 1)]);
            } else {
                EXPECT_EQ(now, before);
            }
        }
        EXPECT_TRUE(f.eof());
        EXPECT_LE(c.read_first + steps, 3) << "the walk went past the records it was promised";
    }
}

TEST_F(StoreHostileTest, NextMovesPastARecordItCannotRead) {
    // The first next() reads the header, then the piece of records the walk starts with; when
    // that fails, the first record on its own. Only a record that cannot be read itself is lost.
    struct Case {
        const char* what;
        std::vector<int> failing_reads;
        std::vector<std::string> walked;
    };
    const Case cases[] = {
        {"the piece only", {2}, {"c", "a", "b"}},
        {"the piece and its first record", {2, 3}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_keyed({event(30, "c"), event(10, "a"), event(20, "b")});
        auto fault = std::make_shared<FaultFileSystem>();
        rt::store::Store s(dir.path(), fault);
        Event buf;
        File f(s, keyed_layout(), buf.span());
        f.open(0x22);
        ASSERT_EQ(s.error_code(), 0);
        f.set();
        buf = event(1, "before");
        for (int nth : c.failing_reads) fault->fail(FaultFileSystem::Call::Read, nth);
        std::vector<std::string> walked;
        auto step = [&] {
            const std::string before = buf.comment();
            f.next();
            if (s.error_code() == 0) {
                walked.push_back(buf.comment());
            } else {
                EXPECT_EQ(s.error_code(), rt::store::kFileSystemError);
                EXPECT_EQ(buf.comment(), before);
                EXPECT_EQ(f.current_record(), 0);
            }
        };
        step();
        for (int steps = 0; !f.eof() && steps < 5; ++steps) step();
        EXPECT_EQ(walked, c.walked);
        EXPECT_EQ(f.current_record(), 3);
        EXPECT_TRUE(f.eof());
    }
}

TEST_F(StoreHostileTest, AReaderNeverSeesHalfTheChangeOfAWriterThatDied) {
    for (std::uint8_t mode : {std::uint8_t{0x42}, std::uint8_t{0x40}}) {
        SCOPED_TRACE(mode);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        make_plain({settings(1, 1), settings(2, 2)});
        Settings rbuf;
        File reader(store, plain_layout(), rbuf.span());
        reader.open(mode);
        reader.get(1);
        ASSERT_EQ(code(), 0);
        {
            // Another program dies in the middle of rewriting record 2: the journal's write,
            // the header's (a new generation), then half of the record.
            auto fault = std::make_shared<FaultFileSystem>();
            rt::store::Store s(dir.path(), fault);
            Settings wbuf;
            File writer(s, plain_layout(), wbuf.span());
            writer.open(0x42);
            writer.get(2);
            wbuf.set(777777, 888888);
            fault->fail(FaultFileSystem::Call::Write, 3, FaultFileSystem::Mode::Cut);
            writer.put();
            ASSERT_NE(s.error_code(), 0);
        }
        reader.get(2);
        EXPECT_EQ(code(), 0);
        EXPECT_EQ(rbuf.interval(), 2);
        EXPECT_EQ(rbuf.start(), 2);
        EXPECT_FALSE(fs::exists(dir / "RAPPELS.rpl.journal"));
    }
}

}  // namespace
}  // namespace storetest
