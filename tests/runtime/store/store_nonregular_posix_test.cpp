// Something that is not a regular file (here a named pipe, which a plain open would wait on for
// ever) where the data file, its journal or its lock mark should be: refused with 5, at once.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using namespace std::chrono_literals;
using rt::store::File;
namespace fs = std::filesystem;

// Runs `operation` and gives the store's code; fails the test rather than wait past the guard,
// and then opens the pipe's both ends so that the blocked call can return.
int without_hanging(const fs::path& fifo, const std::function<int()>& operation) {
    std::packaged_task<int()> task(operation);
    auto result = task.get_future();
    std::thread t(std::move(task));
    if (result.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting on " << fifo << " after 20 s";
        int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        t.join();
        if (fd >= 0) ::close(fd);
        return -1;
    }
    t.join();
    return result.get();
}

struct Where {
    const char* what;
    bool keyed;
    const char* suffix;  // the side file made a pipe; "" for the data file itself
    int code;
};

class StoreNonRegularTest : public StoreTest {
public:
    fs::path make_fifo(const std::string& name) {
        const fs::path p = dir / name;
        fs::remove(p);
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
        return p;
    }
};

TEST_F(StoreNonRegularTest, APipeInPlaceOfAFileIsRefusedWithoutWaiting) {
    const Where cases[] = {
        {"agenda", true, "", 5},
        {"settings", false, "", 5},
        {"agenda's journal", true, ".journal", 5},
        {"settings' journal", false, ".journal", 5},
        {"settings' lock mark", false, ".lock", 5},
        {"a lock mark beside the agenda, which has none", true, ".lock", 0},
    };
    for (const auto& c : cases) {
        for (std::uint8_t mode : {std::uint8_t{0x40}, std::uint8_t{0x42}, std::uint8_t{0x22}}) {
            SCOPED_TRACE(std::string(c.what) + " opened " + std::to_string(mode));
            for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
            const std::string data = c.keyed ? "EPHEMERI.rpl" : "RAPPELS.rpl";
            if (*c.suffix != '\0') {
                if (c.keyed) {
                    make_keyed({event(10, "a")});
                } else {
                    make_plain({settings(1, 2)});
                }
            }
            const fs::path fifo = make_fifo(data + c.suffix);
            const auto before = *c.suffix != '\0' ? fs::file_size(dir / data) : 0;
            int got = without_hanging(fifo, [&] {
                Event ebuf;
                Settings sbuf;
                File f(store, c.keyed ? keyed_layout() : plain_layout(),
                       c.keyed ? ebuf.span() : sbuf.span());
                f.open(mode);
                return code();
            });
            EXPECT_EQ(got, c.code);
            EXPECT_TRUE(fs::is_fifo(fifo)) << "the pipe was replaced";
            if (*c.suffix != '\0') {
                EXPECT_EQ(fs::file_size(dir / data), before);
            }
        }
    }
}

TEST_F(StoreNonRegularTest, CreateAndBuildOverAPipeAreRefusedWithoutWaiting) {
    for (bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "agenda" : "settings");
        const fs::path fifo = make_fifo(keyed ? "EPHEMERI.rpl" : "RAPPELS.rpl");
        const std::pair<const char*, std::function<void(File&)>> operations[] = {
            {"create", [](File& f) { f.create(); }},
            {"build", [](File& f) { f.build(); }},
        };
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(name);
            int got = without_hanging(fifo, [&, op = operation] {
                Event ebuf;
                Settings sbuf;
                File f(store, keyed ? keyed_layout() : plain_layout(),
                       keyed ? ebuf.span() : sbuf.span());
                op(f);
                return code();
            });
            EXPECT_EQ(got, rt::store::kAccessDenied);
            EXPECT_TRUE(fs::is_fifo(fifo));
        }
        fs::remove(fifo);
    }
}

}  // namespace
}  // namespace storetest
