// What an open may put up with when asked: a keyed file whose key must be rebuilt, walked in
// record order all the same; and another open's sharing, waited out for a bounded time.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/fault_file_system.h"
#include "runtime/store/format.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using namespace std::chrono_literals;
using rt::store::FaultFileSystem;
using rt::store::File;
using rt::store::OpenPolicy;
using rt::store::Order;
namespace format = rt::store::format;

OpenPolicy despite_key() {
    OpenPolicy p;
    p.despite_damaged_key = true;
    return p;
}

OpenPolicy waiting(std::chrono::milliseconds limit) {
    OpenPolicy p;
    p.wait_for_sharing = limit;
    return p;
}

class StoreOpenPolicyTest : public StoreTest {
public:
    std::filesystem::path agenda() const { return dir / "EPHEMERI.rpl"; }
    void make_agenda() { make_keyed({event(30, "c"), event(10, "a"), event(20, "b")}); }
};

TEST_F(StoreOpenPolicyTest, AKeyToRebuildDoesNotStopAWalkInRecordOrder) {
    struct Damage {
        const char* what;
        void (*apply)(std::string&);
        // The key block itself is checked at open; whether it orders the records, when key
        // order is first asked for.
        bool found_at_open = true;
    };
    const Damage cases[] = {
        {"key block cut off", [](std::string& b) { b.resize(b.size() - 12 - 3 * 4); }},
        {"key checksum", [](std::string& b) { b[b.size() - 1] ^= 1; }},
        {"record changed behind the key",
         [](std::string& b) {
             const auto header = static_cast<std::size_t>(static_cast<unsigned char>(b[12])) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(b[13])) << 8;
             b[header] = 5;  // record 1: dated 5, no longer where the key puts it
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_agenda();
        std::string bytes = testsupport::read_whole_file(agenda());
        c.apply(bytes);
        std::ofstream(agenda(), std::ios::binary | std::ios::trunc) << bytes;

        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x22);
        if (c.found_at_open) {
            ASSERT_EQ(code(), rt::store::kKeyMustBeRebuilt);
            EXPECT_FALSE(f.is_open());
        } else {
            ASSERT_EQ(code(), 0);
            f.set(Order::Key);
            EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
            f.close();
        }

        f.open(0x22, despite_key());
        ASSERT_EQ(code(), 0);
        const auto walked = comments(walk(f, buf));
        EXPECT_EQ(walked.size(), 3u);
        EXPECT_EQ(walked.back(), "b");
        // No key to go by and none to keep up to date: key order and every change are refused.
        f.set(Order::Key);
        EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
        f.get(1);
        ASSERT_EQ(code(), 0);
        f.put();
        EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
        f.erase();
        EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
        f.add();
        EXPECT_EQ(code(), rt::store::kKeyMustBeRebuilt);
        f.close();
        EXPECT_EQ(testsupport::read_whole_file(agenda()), bytes) << "the walk changed the file";

        // Mended, the file opens as any other, whatever policy it is opened with.
        f.build();
        ASSERT_EQ(code(), 0);
        f.open(0x42, despite_key());
        ASSERT_EQ(code(), 0);
        f.set(Order::Key);
        EXPECT_EQ(code(), 0);
        f.close();
        std::filesystem::remove(agenda());
    }
}

TEST_F(StoreOpenPolicyTest, RecordsOfAnotherLayoutStayRefusedWhateverThePolicy) {
    make_agenda();
    std::string bytes = testsupport::read_whole_file(agenda());
    // Cut inside the records: 100 bytes into the first one, after the 159 bytes of the header.
    bytes.resize(159 + 100);
    std::ofstream(agenda(), std::ios::binary | std::ios::trunc) << bytes;
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x22, despite_key());
    EXPECT_EQ(code(), rt::store::kInvalidRecordDeclaration);
    EXPECT_FALSE(f.is_open());
}

TEST_F(StoreOpenPolicyTest, AWriterThatLetsGoWithinTheWaitIsWaitedFor) {
    make_agenda();
    Event mine, theirs;
    File writer(store, keyed_layout(), theirs.span());
    writer.open(0x42);
    ASSERT_EQ(code(), 0);
    rt::store::Store other(dir.path());
    File reader(other, keyed_layout(), mine.span());
    reader.open(0x22);
    ASSERT_EQ(other.error_code(), rt::store::kAccessDenied) << "without a wait: 5 at once";

    std::thread let_go([&] {
        std::this_thread::sleep_for(300ms);
        writer.close();
    });
    reader.open(0x22, waiting(60s));
    let_go.join();
    EXPECT_EQ(other.error_code(), 0);
    EXPECT_EQ(comments(walk(reader, mine)).size(), 3u);
}

TEST_F(StoreOpenPolicyTest, TheWaitIsBoundedAndOnlyForSharing) {
    make_agenda();
    Event theirs, mine;
    File writer(store, keyed_layout(), theirs.span());
    writer.open(0x42);
    ASSERT_EQ(code(), 0);

    auto fault = std::make_shared<FaultFileSystem>();
    fault->use_virtual_clock();
    rt::store::Store waiting_store(dir.path(), fault);
    File reader(waiting_store, keyed_layout(), mine.span());
    const auto start = fault->now();
    reader.open(0x22, waiting(5s));
    EXPECT_EQ(waiting_store.error_code(), rt::store::kAccessDenied);
    EXPECT_GE(fault->now() - start, 5s);
    EXPECT_LT(fault->now() - start, 6s);

    // A folder in the file's place is no writer at work: refused at once.
    std::filesystem::create_directory(dir / "DOSSIER.rpl");
    File folder(waiting_store, keyed_layout("DOSSIER"), mine.span());
    const auto before = fault->now();
    folder.open(0x22, waiting(5s));
    EXPECT_EQ(waiting_store.error_code(), rt::store::kAccessDenied);
    EXPECT_EQ(fault->now(), before);
}

}  // namespace
}  // namespace storetest
