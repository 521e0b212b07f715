#pragma once
// Names of the store's own beside a data file: each call that makes one gets a name of its own.

#include <cstdio>
#include <random>
#include <string>

namespace rt::store {

// Eight hex digits of chance.
inline std::string unique_suffix() {
    std::random_device rd;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
    return buf;
}

}  // namespace rt::store
