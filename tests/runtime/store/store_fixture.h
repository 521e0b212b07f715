#pragma once
// A store in a fresh temporary folder, with helpers that fill files through the store itself.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/store/store.h"
#include "runtime/store/store_layouts.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace storetest {

// Files taken apart byte by byte.
using Bytes = std::vector<std::byte>;
using testsupport::read_file_bytes;
using testsupport::write_file_bytes;

class StoreTest : public ::testing::Test {
public:
    testsupport::TempDir dir;
    rt::store::Store store{dir.path()};

    int code() const { return store.error_code(); }

    // Creates `name` and appends the records, closing it again.
    void make_keyed(const std::vector<Event>& events, const std::string& name = "EPHEMERI") {
        Event buf;
        rt::store::File f(store, keyed_layout(name), buf.span());
        f.create();
        ASSERT_EQ(code(), 0);
        f.open(0x42);
        ASSERT_EQ(code(), 0);
        for (const auto& e : events) {
            buf = e;
            f.add();
            ASSERT_EQ(code(), 0);
        }
        f.close();
    }
    void make_plain(const std::vector<Settings>& records, const std::string& name = "RAPPELS") {
        Settings buf;
        rt::store::File f(store, plain_layout(name), buf.span());
        f.create();
        ASSERT_EQ(code(), 0);
        f.open(0x42);
        ASSERT_EQ(code(), 0);
        for (const auto& r : records) {
            buf = r;
            f.add();
            ASSERT_EQ(code(), 0);
        }
        f.close();
    }

    // Creates the agenda `f` is declared for with these events written in one change (add_all:
    // its key laid out anew, pages evenly full), and leaves it open for writing.
    void write_at_once(rt::store::File& f, const std::vector<Event>& events) {
        f.create();
        f.open(0x42);
        ASSERT_EQ(code(), 0);
        std::vector<std::byte> all;
        all.reserve(events.size() * Event{}.bytes.size());
        for (const auto& e : events) all.insert(all.end(), e.bytes.begin(), e.bytes.end());
        f.add_all(all);
        ASSERT_EQ(code(), 0);
    }

    static Event event(std::int32_t date, std::string_view comment, std::string_view code = "u") {
        Event e;
        e.set(date, code, comment);
        return e;
    }
    static Settings settings(std::int32_t interval, std::int32_t start) {
        Settings s;
        s.set(interval, start);
        return s;
    }

    // Every record of an open file in the given order, read with set/eof/next.
    template <class Rec>
    static std::vector<Rec> walk(rt::store::File& f, Rec& buf,
                                 rt::store::Order order = rt::store::Order::Record) {
        std::vector<Rec> out;
        f.set(order);
        for (int guard = 0; guard < 100000 && !f.eof(); ++guard) {
            f.next();
            out.push_back(buf);
        }
        return out;
    }
    static std::vector<std::string> comments(const std::vector<Event>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.comment());
        return out;
    }
};

}  // namespace storetest
