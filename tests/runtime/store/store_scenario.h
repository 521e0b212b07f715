#pragma once
// What the store's crash, power-cut and throwing tests share: the state a reader finds after a
// failed change, and the shape of one scenario (an old state, then one operation to fail).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "runtime/store/store_fixture.h"

namespace storetest {

// What a reader finds: the open's code and the records in record order.
struct State {
    int open_code = -1;
    std::vector<std::string> records;
    bool operator==(const State&) const = default;
};

inline std::string describe(const State& s) {
    std::string out = "open " + std::to_string(s.open_code) + ":";
    for (const auto& r : s.records) out += " [" + r + "]";
    return out;
}

struct Scenario {
    const char* name;
    bool keyed;
    std::function<void(StoreTest&)> setup;  // the old state, made with the real file system
    bool opens;                             // whether the operation needs the file open
    std::function<void(rt::store::File&)> operation;
    std::int32_t record = 2;  // the record made current before the operation (0: the last)
};

// An agenda whose key fills pages: `events` of them written in one change, their dates in no
// order (1021 fill one page; 1022 make two of 511).
inline void make_paged(StoreTest& t, std::int32_t events) {
    Event buf;
    rt::store::File f(t.store, keyed_layout(), buf.span());
    std::vector<Event> all;
    for (std::int32_t i = 0; i < events; ++i) {
        all.push_back(StoreTest::event((i * 7919) % 5000, "e" + std::to_string(i)));
    }
    t.write_at_once(f, all);
}

// The agenda an earlier version of the store wrote: four events, the key in one block.
inline void copy_version_1(StoreTest& t) {
    std::filesystem::copy_file(
        std::filesystem::path(RAPPELETTE_FIXTURES) / "store" / "version-1" / "EPHEMERI.rpl",
        t.dir / "EPHEMERI.rpl", std::filesystem::copy_options::overwrite_existing);
}

}  // namespace storetest
