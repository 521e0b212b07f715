// Nothing throws out of the store: an allocation that fails anywhere inside an operation (here,
// any call to the file layer throwing std::bad_alloc) gives code 90 with a system text, leaves
// the file in its old or its new state and the File usable.

#include <filesystem>
#include <functional>
#include <map>

#include "support/fault_file_system.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::FaultFileSystem;
using rt::store::File;
using Call = FaultFileSystem::Call;
namespace fs = std::filesystem;

struct Entry {
    const char* name;
    bool opens;  // whether the operation needs the file open (and record 2 current)
    std::function<void(File&)> operation;
    bool plain_only = false;
};

// What the last eof() answered: a failed one must answer true.
bool g_eof_answer = false;

const Entry kEntries[] = {
    {"open", false, [](File& f) { f.open(0x42); }},
    {"create", false, [](File& f) { f.create(); }},
    {"build", false, [](File& f) { f.build(); }},
    {"get", true, [](File& f) { f.get(3); }},
    {"eof", true, [](File& f) { g_eof_answer = f.eof(); }},
    {"next", true, [](File& f) { f.next(); }},
    {"records", true, [](File& f) { (void)f.records(); }},
    {"put", true, [](File& f) { f.put(); }},
    {"add", true, [](File& f) { f.add(); }},
    {"erase", true, [](File& f) { f.erase(); }},
    {"close", true, [](File& f) { f.close(); }},
    {"lock", true, [](File& f) { (void)f.lock(); }, true},
    {"unlock", true,
     [](File& f) {
         f.unlock();  // the lock was taken before the faults start
     },
     true},
};

class StoreThrowTest : public StoreTest {
public:
    bool keyed = true;

    void reset() {
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        if (keyed) {
            make_keyed({event(30, "c"), event(10, "a"), event(20, "b")});
        } else {
            make_plain({settings(1, 2), settings(3, 4), settings(5, 6)});
        }
    }

    std::vector<std::string> records_of(File& f, std::span<std::byte> buf) {
        std::vector<std::string> out;
        f.set();
        for (int guard = 0; guard < 10 && !f.eof(); ++guard) {
            f.next();
            out.emplace_back(reinterpret_cast<const char*>(buf.data()), 8);
        }
        return out;
    }

    // The records as a fresh store reads them; empty with the open's code when it fails.
    std::vector<std::string> on_disk() {
        rt::store::Store fresh(dir.path());
        Event ebuf;
        Settings sbuf;
        std::span<std::byte> buf = keyed ? ebuf.span() : sbuf.span();
        File f(fresh, keyed ? keyed_layout() : plain_layout(), buf);
        f.open(0x40);
        if (fresh.error_code() != 0) return {"open " + std::to_string(fresh.error_code())};
        return records_of(f, buf);
    }

    // Runs the entry with `arm` set just before it; gives its code. `counts`, when given, gets
    // the calls the operation itself made (not those of the File's and the Store's end).
    int run(const Entry& e, FaultFileSystem& fault, const std::function<void()>& arm,
            const std::vector<std::string>& old_state, const std::vector<std::string>& new_state,
            std::map<Call, int>* counts = nullptr) {
        auto shared = std::shared_ptr<FaultFileSystem>(&fault, [](FaultFileSystem*) {});
        rt::store::Store s(dir.path(), shared);
        Event ebuf;
        Settings sbuf;
        std::span<std::byte> buf = keyed ? ebuf.span() : sbuf.span();
        File f(s, keyed ? keyed_layout() : plain_layout(), buf);
        if (e.opens) {
            f.open(0x42);
            EXPECT_EQ(s.error_code(), 0);
            f.get(2);
            if (std::string(e.name) == "unlock") (void)f.lock();
        }
        if (keyed) {
            ebuf.set(15, "a", "written");
        } else {
            sbuf.set(4242, 17);
        }
        fault.clear();
        arm();
        EXPECT_NO_THROW(e.operation(f));
        const int c = s.error_code();
        if (counts) {
            for (Call k : {Call::Open, Call::Read, Call::Write, Call::Size, Call::Resize,
                           Call::Sync, Call::Lock, Call::Unlock, Call::Stat, Call::Remove,
                           Call::Rename, Call::SyncDirectory}) {
                (*counts)[k] = fault.count(k);
            }
        }
        if (c == rt::store::kFileSystemError) {
            EXPECT_FALSE(s.error().system_text.empty());
            if (std::string(e.name) == "eof") {
                EXPECT_TRUE(g_eof_answer);
            }
        }
        fault.clear();
        if (f.is_open() && !old_state.empty()) {
            // Whatever the throw broke off, the open file still reads as one of the two states.
            auto seen = records_of(f, buf);
            EXPECT_EQ(s.error_code(), 0);
            EXPECT_TRUE(seen == old_state || seen == new_state)
                << (seen.empty() ? "nothing" : seen[0]) << " ... " << seen.size();
        }
        return c;
    }
};

TEST_F(StoreThrowTest, AThrowAnywhereGives90AndLeavesTheOldOrTheNewState) {
    for (bool k : {true, false}) {
        keyed = k;
        for (const auto& e : kEntries) {
            if (e.plain_only && keyed) continue;
            SCOPED_TRACE(std::string(e.name) + (keyed ? " keyed" : " plain"));
            reset();
            const auto old_state = on_disk();
            FaultFileSystem counter;
            std::map<Call, int> counts;
            run(
                e, counter, [] {}, {}, {}, &counts);
            const auto new_state = on_disk();
            for (const auto& [kind, count] : counts) {
                // A gate is let go on the way out of every operation, also while an exception
                // unwinds it; that step allocates nothing and cannot report.
                if (kind == Call::Unlock) continue;
                for (int n = 1; n <= count; ++n) {
                    SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(kind)) +
                                 " number " + std::to_string(n));
                    reset();
                    FaultFileSystem fault;
                    int c = run(
                        e, fault, [&] { fault.fail(kind, n, FaultFileSystem::Mode::Throw); },
                        old_state, new_state);
                    EXPECT_EQ(c, rt::store::kFileSystemError);
                    auto after = on_disk();
                    EXPECT_TRUE(after == old_state || after == new_state);
                }
            }
        }
    }
}

TEST_F(StoreThrowTest, AFileThatGoesAwayHoldingItsLockDoesNotThrow) {
    keyed = false;
    reset();
    FaultFileSystem fault;
    auto shared = std::shared_ptr<FaultFileSystem>(&fault, [](FaultFileSystem*) {});
    {
        rt::store::Store s(dir.path(), shared);
        Settings buf;
        File f(s, plain_layout(), buf.span());
        f.open(0x42);
        ASSERT_TRUE(f.lock());
        // Its end gives the lock back, which reads the mark first.
        fault.clear();
        fault.fail(Call::Open, 1, FaultFileSystem::Mode::Throw);
    }
    EXPECT_EQ(fault.count(Call::Open), 1);
}

}  // namespace
}  // namespace storetest
