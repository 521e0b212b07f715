// The second process of the store's sharing and lock tests.
//
//   store_peer hold  DIR READY STOP NAME:KIND:MODE...  open each file, report, wait for STOP
//   store_peer try   DIR READY STOP NAME:KIND:MODE...  open each file, report, end
//   store_peer probe DIR READY STOP NAME:KIND:MODES...  open each file in each mode in turn, use
//                                                     it as the mode allows, close it; report
//   store_peer lock  DIR READY STOP NAME               open the plain file, lock it, report, wait
//   store_peer write DIR READY STOP NAME               the same, then keep rewriting record 1
//
// KIND is "plain" or "keyed", MODE the access-mode byte in hexadecimal, MODES several, two digits
// each. The report (READY) holds one line "NAME CODE" per file, the store's code of the open (or
// of the lock); it appears whole. A probe reports "NAME/MODE CODE" per open: the open's code, or
// 1000 plus the code of the read (get of record 1) or the write (put of it back, when the mode
// writes) that failed.
// Every wait ends after two minutes at most, so a test that dies leaves no peer behind for long.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/store/store.h"
#include "runtime/store/store_layouts.h"

namespace {

using namespace storetest;
namespace fs = std::filesystem;

constexpr auto kLongestWait = std::chrono::minutes(2);

struct Opened {
    std::string name;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Event> event;
    std::unique_ptr<rt::store::File> file;
    int code = 0;
};

void report(const fs::path& ready, const std::vector<Opened>& files) {
    fs::path tmp = ready;
    tmp += ".tmp";
    {
        std::ofstream out(tmp);
        for (const auto& f : files) out << f.name << ' ' << f.code << '\n';
    }
    std::error_code ec;
    fs::rename(tmp, ready, ec);
}

bool parse_spec(const std::string& spec, std::string& name, bool& keyed, unsigned& mode) {
    auto a = spec.find(':');
    auto b = spec.find(':', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    name = spec.substr(0, a);
    std::string kind = spec.substr(a + 1, b - a - 1);
    keyed = kind == "keyed";
    return std::sscanf(spec.c_str() + b + 1, "%x", &mode) == 1;
}

Opened open_one(rt::store::Store& store, const std::string& name, bool keyed, unsigned mode) {
    Opened o;
    o.name = name;
    if (keyed) {
        o.event = std::make_unique<Event>();
        o.file = std::make_unique<rt::store::File>(store, keyed_layout(name), o.event->span());
    } else {
        o.settings = std::make_unique<Settings>();
        o.file = std::make_unique<rt::store::File>(store, plain_layout(name), o.settings->span());
    }
    o.file->open(static_cast<std::uint8_t>(mode));
    o.code = store.error_code();
    return o;
}

void wait_for(const fs::path& stop, const std::function<void()>& each = nullptr) {
    const auto end = std::chrono::steady_clock::now() + kLongestWait;
    while (!fs::exists(stop) && std::chrono::steady_clock::now() < end) {
        if (each) each();
        std::this_thread::sleep_for(std::chrono::milliseconds(each ? 100 : 20));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: store_peer hold|try|probe|lock|write DIR READY STOP ARGS...\n");
        return 2;
    }
    const std::string action = argv[1];
    rt::store::Store store{fs::path(argv[2])};
    const fs::path ready = argv[3];
    const fs::path stop = argv[4];
    std::vector<Opened> files;

    if (action == "hold" || action == "try") {
        for (int i = 5; i < argc; ++i) {
            std::string name;
            bool keyed = false;
            unsigned mode = 0;
            if (!parse_spec(argv[i], name, keyed, mode)) return 2;
            files.push_back(open_one(store, name, keyed, mode));
        }
        report(ready, files);
        if (action == "hold") wait_for(stop);
        return 0;
    }
    if (action == "probe") {
        std::vector<Opened> lines;
        for (int i = 5; i < argc; ++i) {
            const std::string spec = argv[i];
            const auto a = spec.find(':'), b = spec.rfind(':');
            if (a == std::string::npos || b == a) return 2;
            const std::string name = spec.substr(0, a), modes = spec.substr(b + 1);
            const bool keyed = spec.substr(a + 1, b - a - 1) == "keyed";
            for (std::size_t at = 0; at + 2 <= modes.size(); at += 2) {
                const auto mode = static_cast<unsigned>(std::stoul(modes.substr(at, 2), nullptr, 16));
                Opened o = open_one(store, name, keyed, mode);
                if (o.code == 0) {  // a write-only open reads too
                    o.file->get(1);
                    if (store.error_code() != 0) o.code = 1000 + store.error_code();
                }
                if (o.code == 0 && (mode & 0x03) != 0) {  // access 1, 2 and 3 write
                    o.file->put();
                    if (store.error_code() != 0) o.code = 1000 + store.error_code();
                }
                o.file->close();
                o.name = name + "/" + modes.substr(at, 2);
                o.file.reset();
                lines.push_back(std::move(o));
            }
        }
        report(ready, lines);
        return 0;
    }
    if (action == "lock" || action == "write") {
        files.push_back(open_one(store, argv[5], false, 0x42));
        auto& f = files.back();
        if (f.code == 0) {
            f.file->lock();
            f.code = store.error_code();
        }
        report(ready, files);
        if (action == "lock") {
            wait_for(stop);
        } else {
            std::int32_t n = 0;
            wait_for(stop, [&] {
                f.file->get(1);
                f.settings->set(f.settings->interval(), ++n);
                f.file->put();
            });
        }
        return 0;
    }
    return 2;
}
