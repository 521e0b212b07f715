// The plain kind's lock takeover ("Recover=N") decided on a virtual clock: the store looks about
// once a second and takes a mark over once it and the file have stayed still for N seconds.

#include <chrono>
#include <filesystem>
#include <fstream>

#include "runtime/store/store_fixture.h"
#include "support/fault_file_system.h"

namespace storetest {
namespace {

using namespace std::chrono_literals;
using rt::store::FaultFileSystem;
using rt::store::File;

class StoreTakeoverTest : public StoreTest {
public:
    std::filesystem::path mark() const { return dir / "RAPPELS.rpl.lock"; }
    void leave_stale_mark() {
        std::ofstream(mark()) << "rappelette-lock 1\npid 999999\nhost elsewhere\ntoken 1\n";
    }

    // Opens RAPPELS on a virtual clock; `each_second` runs at every look the store takes.
    int open_with(const char* option, std::function<void(std::chrono::milliseconds)> each,
                  std::chrono::milliseconds& waited) {
        auto fault = std::make_shared<FaultFileSystem>();
        fault->use_virtual_clock([&, each](std::chrono::milliseconds d) {
            slept += d;
            if (each) each(slept);
        });
        rt::store::Store s(dir.path(), fault);
        Settings buf;
        File f(s, plain_layout(), buf.span());
        if (option) f.send(option);
        const auto start = fault->now();
        f.open(0x42);
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(fault->now() - start);
        EXPECT_EQ(f.is_open(), s.error_code() == 0);
        return s.error_code();
    }

    std::chrono::milliseconds slept{0};
};

TEST_F(StoreTakeoverTest, WithoutRecoverAMarkGives32AtOnce) {
    make_plain({settings(1, 0)});
    leave_stale_mark();
    std::chrono::milliseconds waited{};
    EXPECT_EQ(open_with(nullptr, nullptr, waited), rt::store::kFileLocked);
    EXPECT_EQ(waited, 0ms);
    EXPECT_EQ(open_with("Recover=0", nullptr, waited), rt::store::kFileLocked);
    EXPECT_EQ(waited, 0ms);
    EXPECT_TRUE(std::filesystem::exists(mark()));
}

TEST_F(StoreTakeoverTest, AStillMarkIsTakenOverAfterItsSeconds) {
    make_plain({settings(1, 0)});
    for (int seconds : {10, 3}) {
        SCOPED_TRACE(seconds);
        leave_stale_mark();
        slept = 0ms;
        std::chrono::milliseconds waited{};
        const std::string option = "Recover=" + std::to_string(seconds);
        EXPECT_EQ(open_with(option.c_str(), nullptr, waited), 0);
        EXPECT_GE(waited, std::chrono::seconds(seconds));
        EXPECT_LE(waited, std::chrono::seconds(seconds) + 1s);
        EXPECT_FALSE(std::filesystem::exists(mark()));
    }
}

TEST_F(StoreTakeoverTest, AFileThatKeepsChangingIsNotTakenOver) {
    make_plain({settings(1, 0)});
    leave_stale_mark();
    auto data = dir / "RAPPELS.rpl";
    int n = 0;
    std::chrono::milliseconds waited{};
    int c = open_with(
        "Recover=10",
        [&](std::chrono::milliseconds) {
            std::filesystem::last_write_time(
                data, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++n));
        },
        waited);
    EXPECT_EQ(c, rt::store::kFileLocked);
    EXPECT_GE(waited, 29s);  // the bound: three times the still time
    EXPECT_LE(waited, 31s);
    EXPECT_TRUE(std::filesystem::exists(mark()));
}

TEST_F(StoreTakeoverTest, AChangingMarkIsNotTakenOverEither) {
    make_plain({settings(1, 0)});
    leave_stale_mark();
    int n = 0;
    std::chrono::milliseconds waited{};
    int c = open_with(
        "Recover=10",
        [&](std::chrono::milliseconds) {
            std::ofstream(mark()) << "rappelette-lock 1\npid 1\nhost h\ntoken " << ++n << "\n";
        },
        waited);
    EXPECT_EQ(c, rt::store::kFileLocked);
    EXPECT_TRUE(std::filesystem::exists(mark()));
}

TEST_F(StoreTakeoverTest, StillnessCountsFromTheLastChange) {
    make_plain({settings(1, 0)});
    leave_stale_mark();
    auto data = dir / "RAPPELS.rpl";
    std::chrono::milliseconds waited{};
    int c = open_with(
        "Recover=10",
        [&](std::chrono::milliseconds total) {
            if (total <= 5s) {
                std::filesystem::last_write_time(
                    data, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1) +
                              std::chrono::duration_cast<std::chrono::seconds>(total));
            }
        },
        waited);
    EXPECT_EQ(c, 0);
    EXPECT_GE(waited, 15s);
    EXPECT_LE(waited, 16s);
}

TEST_F(StoreTakeoverTest, AMarkReleasedDuringTheWaitEndsItAtOnce) {
    make_plain({settings(1, 0)});
    leave_stale_mark();
    std::chrono::milliseconds waited{};
    int c = open_with(
        "Recover=10",
        [&](std::chrono::milliseconds total) {
            if (total >= 3s) std::filesystem::remove(mark());
        },
        waited);
    EXPECT_EQ(c, 0);
    EXPECT_LE(waited, 4s);
}

// Who the mark names decides whether stillness may count: a process of this machine that runs
// (this test itself) is a living holder, never taken over; one that has ended, or that only has
// the id of the mark's maker, having started after the mark, is not; another machine's holder
// cannot be looked at, and the still time alone decides.
TEST_F(StoreTakeoverTest, AMarkOfALivingProcessOfThisMachineIsNeverTakenOver) {
    make_plain({settings(1, 0)});
    auto local = rt::store::platform_file_system();
    const std::string pid = std::to_string(local->process_id());
    const std::string host = local->host_name();
    struct Case {
        const char* what;
        std::string pid, host;
        bool made_long_ago;
        bool taken;
    };
    const Case cases[] = {
        {"this process, this machine", pid, host, false, false},
        {"an ended process of this machine", "2147483646", host, false, true},
        {"an id reused since the mark", pid, host, true, true},
        {"this id on another machine", pid, host + "-ailleurs", false, true},
        {"no holder named", "", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(mark());
            out << "rappelette-lock 1\n";
            if (!c.pid.empty()) out << "pid " << c.pid << "\nhost " << c.host << "\n";
            out << "token 2\n";
        }
        if (c.made_long_ago) {
            const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
            std::filesystem::last_write_time(mark(), old);
            std::filesystem::last_write_time(dir / "RAPPELS.rpl", old);
        }
        slept = 0ms;
        std::chrono::milliseconds waited{};
        const int got = open_with("Recover=10", nullptr, waited);
        if (c.taken) {
            EXPECT_EQ(got, 0);
            EXPECT_GE(waited, 10s);
            EXPECT_LE(waited, 11s);
            EXPECT_FALSE(std::filesystem::exists(mark()));
        } else {
            EXPECT_EQ(got, rt::store::kFileLocked);
            EXPECT_GE(waited, 29s);  // the whole bound, in vain
            EXPECT_TRUE(std::filesystem::exists(mark()));
            std::filesystem::remove(mark());
        }
    }
}

// A mark that names its holder's birth (pid, with its start as no clock change moves it) tells
// a living holder from a dead one for sure: its process here is alive however old the mark looks
// (as after the clock was set forward), and a holder that has ended, or a start that is not
// this process's, is dead: taken over at once by an open asking for it, never waited on.
TEST_F(StoreTakeoverTest, AMarkNamingItsHoldersBirthIsJudgedByItNotByTheClock) {
    make_plain({settings(1, 0)});
    auto local = rt::store::platform_file_system();
    const auto own_birth = local->process_birth(local->process_id());
    if (!own_birth) GTEST_SKIP() << "this system cannot tell a process's birth";
    const std::string pid = std::to_string(local->process_id());
    const std::string host = local->host_name();
    struct Case {
        const char* what;
        std::string pid, birth;
        bool alive;
    };
    const Case cases[] = {
        {"this process, its birth", pid, *own_birth, true},
        {"this process's id, another birth", pid, *own_birth + "0", false},
        {"an ended process", "2147483646", *own_birth, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto write_mark = [&] {
            std::ofstream(mark()) << "rappelette-lock 1\npid " << c.pid << "\nhost " << host
                                  << "\nbirth " << c.birth << "\ntoken 3\n";
            // Made "long ago" by the clock: no sign of life or death for a birth.
            const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
            std::filesystem::last_write_time(mark(), old);
        };
        write_mark();
        slept = 0ms;
        std::chrono::milliseconds waited{};
        // Recover=10 waits for stillness; a living holder is never taken over.
        int got = open_with("Recover=10", nullptr, waited);
        EXPECT_EQ(got, c.alive ? rt::store::kFileLocked : 0);
        EXPECT_EQ(std::filesystem::exists(mark()), c.alive);

        // An open that takes the marks of dead holders: at once, or not at all.
        write_mark();
        auto fault = std::make_shared<FaultFileSystem>();
        fault->use_virtual_clock();
        rt::store::Store s(dir.path(), fault);
        Settings buf;
        File f(s, plain_layout(), buf.span());
        rt::store::OpenPolicy policy;
        policy.take_dead_holders_mark = true;
        const auto start = fault->now();
        f.open(0x42, policy);
        EXPECT_EQ(s.error_code(), c.alive ? rt::store::kFileLocked : 0);
        EXPECT_EQ(fault->now(), start);  // nothing waited on
        EXPECT_EQ(std::filesystem::exists(mark()), c.alive);
        if (!c.alive) {
            // lock() of that File takes such a mark over too.
            write_mark();
            EXPECT_TRUE(f.lock());
            f.close();
        }
        std::filesystem::remove(mark());
    }
}

TEST_F(StoreTakeoverTest, TheKeyedKindKnowsNoMark) {
    make_keyed({event(1, "a")});
    std::ofstream(dir / "EPHEMERI.rpl.lock") << "anything";
    Event buf;
    File f(store, keyed_layout(), buf.span());
    f.open(0x22);
    EXPECT_EQ(code(), 0);
}

}  // namespace
}  // namespace storetest
