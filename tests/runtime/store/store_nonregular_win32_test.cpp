// A device where a file of ours should be: Windows reaches one through a reserved name even with
// an extension ("NUL.rpl" is the null device). Refused with 5, and nothing is written to it.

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

// Runs `operation` and gives the store's code; a device that makes it wait fails the test
// instead of hanging it (the waiting thread is left to the end of the process).
int without_hanging(const std::function<int()>& operation) {
    std::packaged_task<int()> task(operation);
    auto result = task.get_future();
    std::thread t(std::move(task));
    if (result.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting after 20 s";
        t.detach();
        return -1;
    }
    t.join();
    return result.get();
}

TEST_F(StoreTest, ADeviceInPlaceOfAFileIsRefused) {
    for (bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "keyed" : "plain");
        const Layout l = keyed ? keyed_layout("NUL") : plain_layout("NUL");
        const std::pair<const char*, std::function<void(File&)>> operations[] = {
            {"open 40h", [](File& f) { f.open(0x40); }},
            {"open 42h", [](File& f) { f.open(0x42); }},
            {"open 22h", [](File& f) { f.open(0x22); }},
            {"create", [](File& f) { f.create(); }},
            {"build", [](File& f) { f.build(); }},
        };
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(name);
            int got = without_hanging([&, op = operation] {
                Event ebuf;
                Settings sbuf;
                File f(store, l, keyed ? ebuf.span() : sbuf.span());
                op(f);
                return code();
            });
            EXPECT_EQ(got, rt::store::kAccessDenied);
        }
    }
}

}  // namespace
}  // namespace storetest
