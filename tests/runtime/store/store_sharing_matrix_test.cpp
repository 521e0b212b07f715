// The sharing matrix: every access mode held by one real process against every mode asked by
// another, both ways round, on both kinds of file. What must happen comes from the table of
// docs/formats/sharing.md, written out again here from the bits (not from the store's own
// decoding): a conflict is refused with 5 and changes nothing; an open that is let in can then
// read, and write when its mode writes, without a conflict made up by the store; and the open in
// force stays whole whatever the other did.

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/store/store_fixture.h"
#include "support/store_peer_process.h"

namespace storetest {
namespace {

using rt::store::File;
using testsupport::StorePeer;

// Every access (bits 0-1: reads, writes, reads and writes, 3) with every sharing (bits 4-6), and
// a few with bit 7 set, which plays no part.
std::vector<int> all_modes() {
    std::vector<int> modes;
    for (int sharing = 0; sharing < 8; ++sharing) {
        for (int access = 0; access < 4; ++access) modes.push_back(sharing << 4 | access);
    }
    for (int mode : {0x80, 0xC2, 0xA2, 0xB1, 0x93}) modes.push_back(mode);
    return modes;
}

struct Meaning {
    bool writes, others_may_read, others_may_write;
};

Meaning meaning(int mode) {
    const int sharing = mode & 0x70;
    return {(mode & 0x03) != 0, sharing == 0x00 || sharing == 0x40 || sharing == 0x20,
            sharing == 0x00 || sharing == 0x40 || sharing == 0x30};
}

// Every open reads: the store reads the header of every file it opens.
bool conflict(int held, int asked) {
    const Meaning h = meaning(held), a = meaning(asked);
    return !h.others_may_read || !a.others_may_read || (a.writes && !h.others_may_write) ||
           (h.writes && !a.others_may_write);
}

std::string hex(int mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", mode);
    return buf;
}

struct Target {
    std::string name;
    bool keyed;
    int held;
};

class StoreSharingMatrixTest : public StoreTest {
public:
    testsupport::TempDir signals;
    std::vector<int> modes = all_modes();
    std::vector<Target> targets;

    // One file per kind and held mode, one record each.
    void SetUp() override {
        for (bool keyed : {false, true}) {
            for (int m : modes) {
                targets.push_back({(keyed ? "K" : "P") + hex(m), keyed, m});
                if (keyed) {
                    make_keyed({event(7, "évènement")}, targets.back().name);
                } else {
                    make_plain({settings(6000, 7)}, targets.back().name);
                }
            }
        }
    }

    // An open of `t` in `mode`, with the buffer it reads into.
    struct Opened {
        Event event;
        Settings settings;
        std::unique_ptr<File> file;
    };
    std::unique_ptr<Opened> open_here(const Target& t, int mode) {
        auto o = std::make_unique<Opened>();
        o->file = t.keyed ? std::make_unique<File>(store, keyed_layout(t.name), o->event.span())
                          : std::make_unique<File>(store, plain_layout(t.name), o->settings.span());
        o->file->open(static_cast<std::uint8_t>(mode));
        return o;
    }

    // What the open `o` gives: its code, else 1000 plus the code of a read of record 1 or, when
    // its mode writes, of writing it back; the record read must be the one stored.
    int use(const Target& t, Opened& o, int mode) {
        if (code() != 0) return code();
        o.file->get(1);
        if (code() != 0) return 1000 + code();
        const bool same = t.keyed ? o.event.comment() == "évènement" && o.event.date() == 7
                                  : o.settings.interval() == 6000 && o.settings.start() == 7;
        if (!same) return 2000;
        if ((mode & 0x03) != 0) {
            o.file->put();
            if (code() != 0) return 1000 + code();
        }
        return 0;
    }

    static std::string expected_text(int held, int asked) {
        return conflict(held, asked) ? "5" : "0";
    }
    // The pairs that went wrong, the first twenty of them by name.
    static void tell(const std::vector<std::string>& wrong) {
        for (std::size_t i = 0; i < wrong.size() && i < 20; ++i) ADD_FAILURE() << wrong[i];
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " paires fausses";
    }
    static std::string pair(const Target& t, int asked) {
        return t.name + " (" + hex(t.held) + " en cours, " + hex(asked) + " demandé)";
    }
};

TEST_F(StoreSharingMatrixTest, AnotherProcessHoldsThisOneAsks) {
    std::vector<std::string> specs;
    for (const auto& t : targets) {
        specs.push_back(t.name + (t.keyed ? ":keyed:" : ":plain:") + hex(t.held));
    }
    StorePeer peer("hold", dir.path(), signals.path(), specs);
    ASSERT_TRUE(peer.started()) << testsupport::store_peer_program();
    auto report = peer.wait_ready();
    ASSERT_TRUE(report);
    std::vector<std::string> wrong;
    int refused = 0;
    for (const auto& t : targets) {
        ASSERT_EQ((*report)[t.name], 0) << t.name;
        for (int asked : modes) {
            auto o = open_here(t, asked);
            const int got = use(t, *o, asked);
            if (got == 5) {
                ++refused;
                if (store.error().text != "Access Denied") wrong.push_back(pair(t, asked) + " : texte");
            }
            if (std::to_string(got) != expected_text(t.held, asked)) {
                wrong.push_back(pair(t, asked) + " : " + std::to_string(got) + " au lieu de " +
                                expected_text(t.held, asked));
            }
        }
    }
    peer.stop();
    ASSERT_TRUE(peer.wait_exit(std::chrono::seconds(60)));
    tell(wrong);
    EXPECT_GT(refused, 0);
    // Nothing was left behind: each file opens to itself alone and holds its record.
    for (const auto& t : targets) {
        auto o = open_here(t, 0x12);
        EXPECT_EQ(use(t, *o, 0x12), 0) << t.name;
        EXPECT_EQ(o->file->records(), 1) << t.name;
    }
}

TEST_F(StoreSharingMatrixTest, ThisProcessHoldsAnotherOneAsks) {
    std::vector<std::unique_ptr<Opened>> held;
    std::vector<std::string> specs;
    std::string every;
    for (int m : modes) every += hex(m);
    for (const auto& t : targets) {
        held.push_back(open_here(t, t.held));
        ASSERT_EQ(code(), 0) << t.name;
        specs.push_back(t.name + (t.keyed ? ":keyed:" : ":plain:") + every);
    }
    StorePeer peer("probe", dir.path(), signals.path(), specs);
    ASSERT_TRUE(peer.started()) << testsupport::store_peer_program();
    auto report = peer.wait_ready(std::chrono::minutes(2));
    ASSERT_TRUE(report);
    ASSERT_TRUE(peer.wait_exit(std::chrono::seconds(60)));
    std::vector<std::string> wrong;
    for (const auto& t : targets) {
        for (int asked : modes) {
            const auto it = report->find(t.name + "/" + hex(asked));
            const std::string got = it == report->end() ? "rien" : std::to_string(it->second);
            if (got != expected_text(t.held, asked)) {
                wrong.push_back(pair(t, asked) + " : " + got + " au lieu de " +
                                expected_text(t.held, asked));
            }
        }
    }
    tell(wrong);
    // The opens in force were left whole by all that.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(use(targets[i], *held[i], targets[i].held), 0) << targets[i].name;
    }
}

}  // namespace
}  // namespace storetest
