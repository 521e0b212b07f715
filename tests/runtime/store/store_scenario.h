#pragma once
// What the store's crash, power-cut and throwing tests share: the state a reader finds after a
// failed change, and the shape of one scenario (an old state, then one operation to fail).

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
};

}  // namespace storetest
