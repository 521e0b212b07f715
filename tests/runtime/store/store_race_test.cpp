// Two creators of a missing file, as two copies of the reminder started together in a new folder
// would be: each opens, meets a missing file, creates it, opens it and adds a record. Whoever
// comes second must take the first one's file as created: no record is lost, nobody gets 5.
// Raced between two threads (two stores of one process) and between two real processes (this
// test program again, playing the other creator).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "runtime/store/file_system.h"
#include "runtime/store/store_fixture.h"
#include "runtime/system/program_start.h"
#include "support/process.h"

namespace storetest {
namespace {

using namespace std::chrono_literals;
using rt::store::File;
namespace fs = std::filesystem;

constexpr const char* kRole = "RAPPELETTE_STORE_RACE";
constexpr int kThreadRounds = 200;
constexpr int kProcessRounds = 60;

std::string round_name(int round) { return "R" + std::to_string(round); }

// What the reminder does with a file it may create: open; on 2 create, then open again; here it
// then adds its own record. Gives every code on the way, 0 for the steps it did not need.
std::string open_create_add(const fs::path& folder, int round, const std::string& tag) {
    rt::store::Store store(folder);
    Event buf;
    File f(store, keyed_layout(round_name(round)), buf.span());
    std::ostringstream codes;
    f.open(0x42);
    codes << store.error_code();
    if (store.error_code() == rt::store::kFileNotFound) {
        f.create();
        codes << ' ' << store.error_code();
        f.open(0x42);
        codes << ' ' << store.error_code();
    }
    buf.set(round, "u", tag);
    f.add();
    codes << ' ' << store.error_code();
    return codes.str();
}

// The other creator: waits for each round's start signal, races, says how it went.
void play_the_other_creator_if_asked() {
    const char* role = std::getenv(kRole);
    if (role == nullptr) return;
    const fs::path folder = role;
    for (int round = 0; round < kProcessRounds; ++round) {
        const fs::path go = folder / ("go-" + std::to_string(round));
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(go)) {
            if (std::chrono::steady_clock::now() > end) std::exit(3);
            std::this_thread::yield();
        }
        const std::string codes = open_create_add(folder, round, "child");
        const fs::path done = folder / ("done-" + std::to_string(round));
        { std::ofstream(fs::path(done).concat(".tmp")) << codes << '\n'; }
        fs::rename(fs::path(done).concat(".tmp"), done);
    }
    std::exit(0);
}

// The first open finds the file or not (0 or 2); every later step succeeds.
bool all_went_well(const std::string& codes) {
    std::istringstream in(codes);
    int c = 0;
    if (!(in >> c) || (c != 0 && c != rt::store::kFileNotFound)) return false;
    while (in >> c) {
        if (c != 0) return false;
    }
    return true;
}

class StoreRaceTest : public ::testing::Test {
protected:
    // Made only once this is known not to be the other creator, which leaves no folder behind.
    void SetUp() override {
        play_the_other_creator_if_asked();
        dir_ = std::make_unique<testsupport::TempDir>();
    }
    const testsupport::TempDir& dir() const { return *dir_; }

    // Both records, one of each creator, in the file of `round`.
    void expect_both(int round, const std::string& a, const std::string& b) {
        rt::store::Store fresh(dir().path());
        Event buf;
        File f(fresh, keyed_layout(round_name(round)), buf.span());
        f.open(0x40);
        ASSERT_EQ(fresh.error_code(), 0);
        auto got = StoreTest::comments(StoreTest::walk(f, buf));
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = {a, b};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "round " << round;
    }

private:
    std::unique_ptr<testsupport::TempDir> dir_;
};

// Passes everything on; runs `hook` once, just before the first look at `path`.
class BeforeFirstLook final : public rt::store::FileSystem {
public:
    BeforeFirstLook(fs::path path, std::function<void()> hook)
        : inner_(rt::store::platform_file_system()),
          path_(std::move(path)),
          hook_(std::move(hook)) {}

    rt::store::Result<std::unique_ptr<rt::store::FileHandle>> open(
        const fs::path& p, const rt::store::OpenOptions& o) override {
        return inner_->open(p, o);
    }
    rt::store::Result<rt::store::FileInfo> stat(const fs::path& p) override {
        if (p == path_ && hook_) std::exchange(hook_, nullptr)();
        return inner_->stat(p);
    }
    rt::store::SysError remove(const fs::path& p) override { return inner_->remove(p); }
    rt::store::SysError rename_new(const fs::path& a, const fs::path& b) override {
        return inner_->rename_new(a, b);
    }
    rt::store::SysError sync_directory(const fs::path& d) override {
        return inner_->sync_directory(d);
    }
    std::chrono::steady_clock::time_point now() override { return inner_->now(); }
    void sleep_for(std::chrono::milliseconds d) override { inner_->sleep_for(d); }
    std::int64_t process_id() override { return inner_->process_id(); }
    std::string host_name() override { return inner_->host_name(); }

private:
    std::shared_ptr<rt::store::FileSystem> inner_;
    fs::path path_;
    std::function<void()> hook_;
};

TEST_F(StoreRaceTest, AFileMadeBetweenOpenAndCreateIsLeftToItsMaker) {
    // The other creator does all its work between this one's open (2) and its create.
    const fs::path data = dir().path() / (round_name(0) + ".rpl");
    auto between = std::make_shared<BeforeFirstLook>(
        data, [&] { EXPECT_EQ(open_create_add(dir().path(), 0, "first"), "2 0 0 0"); });
    rt::store::Store store(dir().path(), between);
    Event buf;
    File f(store, keyed_layout(round_name(0)), buf.span());
    f.open(0x42);
    ASSERT_EQ(store.error_code(), rt::store::kFileNotFound);
    f.create();
    EXPECT_EQ(store.error_code(), 0);
    f.open(0x42);
    ASSERT_EQ(store.error_code(), 0);
    EXPECT_EQ(StoreTest::comments(StoreTest::walk(f, buf)), std::vector<std::string>{"first"});
    f.close();
    // A create that is not answering a missing file still makes the file empty, as asked.
    f.create();
    EXPECT_EQ(store.error_code(), 0);
    f.open(0x42);
    EXPECT_EQ(f.records(), 0);
}

TEST_F(StoreRaceTest, TwoThreadsCreatingTheSameFileLoseNothing) {
    int failures = 0;
    for (int round = 0; round < kThreadRounds && failures < 5; ++round) {
        // Both threads are let go together by a spin on one counter. (std::latch on MinGW's
        // libstdc++ waits on a condition variable that can miss its wake-up, which left a thread
        // waiting for ever under Wine.)
        std::atomic<int> arrived{0};
        std::string codes_a, codes_b;
        auto racer = [&](std::string& codes, const char* tag) {
            arrived.fetch_add(1);
            while (arrived.load() < 2) std::this_thread::yield();
            codes = open_create_add(dir().path(), round, tag);
        };
        std::thread a(racer, std::ref(codes_a), "one");
        std::thread b(racer, std::ref(codes_b), "two");
        a.join();
        b.join();
        EXPECT_TRUE(all_went_well(codes_a)) << "round " << round << ": " << codes_a;
        EXPECT_TRUE(all_went_well(codes_b)) << "round " << round << ": " << codes_b;
        expect_both(round, "one", "two");
        if (::testing::Test::HasFailure()) ++failures;
    }
}

TEST_F(StoreRaceTest, TwoProcessesCreatingTheSameFileLoseNothing) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    testsupport::ChildOptions o;
    o.env[kRole] = dir().path().string();
    o.out = dir() / "child-out.txt";
    o.err = dir() / "child-err.txt";
    testsupport::ChildProcess child;
    ASSERT_TRUE(
        child.start({rt::system::own_executable().string(),
                     std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                    o));
    int failures = 0;
    for (int round = 0; round < kProcessRounds; ++round) {
        { std::ofstream(dir() / ("go-" + std::to_string(round))) << "go\n"; }
        const std::string mine = open_create_add(dir().path(), round, "parent");
        const fs::path done = dir() / ("done-" + std::to_string(round));
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(done) && child.running() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(fs::exists(done)) << "the other creator did not finish round " << round;
        // The report may exist a moment before it can be read whole (and, under Wine, before
        // it can be opened at all): read it until it says something, within a bound.
        std::string theirs;
        const auto read_end = std::chrono::steady_clock::now() + 10s;
        while (theirs.empty() && std::chrono::steady_clock::now() < read_end) {
            std::ifstream in(done);
            std::getline(in, theirs);
            if (theirs.empty()) std::this_thread::sleep_for(5ms);
        }
        if (failures < 5) {
            EXPECT_TRUE(all_went_well(mine)) << "round " << round << ": " << mine;
            EXPECT_TRUE(all_went_well(theirs)) << "round " << round << ": " << theirs;
            expect_both(round, "parent", "child");
            if (::testing::Test::HasFailure()) ++failures;
        }
    }
    auto finished = child.finish(60s);
    EXPECT_EQ(finished.code, 0) << finished.err;
}

}  // namespace
}  // namespace storetest
