// The salvage of a file the store no longer opens, through its one public call: what it takes,
// what it leaves alone, and that a refusal changes nothing on disk.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/store/salvage.h"
#include "runtime/store/store_fixture.h"

namespace storetest {
namespace {

using rt::store::File;
using rt::store::Salvage;
namespace fs = std::filesystem;

// Damages an agenda on disk, or puts something else in its place, then calls salvage on it and
// checks the counts, the file set aside and what remains in the folder. Files are made through the
// store, while the two byte helpers read and change them without it. Both tests run a table of
// cases in one folder, so each case starts by emptying it. After a successful salvage the fresh
// file is opened through the store and walked by key, and after a refusal the old bytes are
// compared.
std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class StoreSalvageTest : public StoreTest {
public:
    // The File is never opened; it only gives the path its layout leads to, so this works whether
    // or not the file exists.
    fs::path agenda_path() {
        Event buf;
        File f(store, keyed_layout(), buf.span());
        return f.path();
    }
    // The names in the folder that start with ".reparation-": none once a salvage is over.
    std::vector<std::string> work_folders() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (n.rfind(".reparation-", 0) == 0) out.push_back(n);
        }
        return out;
    }
};

TEST_F(StoreSalvageTest, TheWholeRecordsOfADamagedAgendaGoIntoAFreshFile) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::vector<std::string> saved;
        std::uint64_t lost;
    };
    // XOR with 0x5A changes byte 40 whatever it held, and the records stay whole: three saved,
    // none lost. The cut keeps the third comment only up to "tr", so that record is the one lost.
    const Case cases[] = {
        {"its fixed header's checksum broken",
         [](std::string& b) { b[40] = static_cast<char>(b[40] ^ 0x5A); },
         {"un", "deux", "trois"},
         0},
        {"cut short in its last record",
         [](std::string& b) { b.resize(b.find("trois") + 2); },
         {"un", "deux"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        make_keyed({event(20260101, "un"), event(20260102, "deux"), event(20260103, "trois")});
        const fs::path path = agenda_path();
        std::string bytes = bytes_of(path);
        c.damage(bytes);
        write_bytes(path, bytes);

        const Salvage s = rt::store::salvage(path, keyed_layout());
        ASSERT_EQ(s.outcome, Salvage::Outcome::Replaced);
        EXPECT_EQ(s.saved, c.saved.size());
        EXPECT_EQ(s.lost, c.lost);
        EXPECT_EQ(s.aside.filename().string(), path.filename().string() + ".abime");
        EXPECT_EQ(bytes_of(s.aside), bytes);  // the damaged file kept as it was
        EXPECT_TRUE(work_folders().empty());

        Event buf;
        File f(store, keyed_layout(), buf.span());
        f.open(0x40);
        ASSERT_EQ(code(), 0);
        // The dates rise in the order the events were written, so a sound key gives the same
        // sequence as the saved list.
        EXPECT_EQ(comments(walk(f, buf, rt::store::Order::Key)), c.saved);
        f.close();
    }
}

TEST_F(StoreSalvageTest, AFileThatIsNoDamagedOneOfTheLayoutIsLeftAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        Salvage::Outcome outcome;
        Salvage::NotOurs not_ours;
    };
    const Case cases[] = {
        {"a file of other records",
         [this](const fs::path& p) {
             make_plain({settings(100, 1)});
             Settings buf;
             File f(store, plain_layout(), buf.span());
             // A sound settings file moved to the agenda's path: only the kind of its records is
             // wrong.
             fs::rename(f.path(), p);
         },
         Salvage::Outcome::NotOurs, Salvage::NotOurs::OtherRecords},
        {"bytes of no record file",
         [](const fs::path& p) { write_bytes(p, std::string(4000, 'x')); },
         Salvage::Outcome::NotOurs, Salvage::NotOurs::Unknown},
        {"no file at all", [](const fs::path&) {}, Salvage::Outcome::Unreadable,
         Salvage::NotOurs::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        const fs::path path = agenda_path();
        c.make(path);
        // With no file the stream fails to open and this is empty, so the comparison after the
        // salvage holds in that case too.
        const std::string before = bytes_of(path);

        const Salvage s = rt::store::salvage(path, keyed_layout());
        EXPECT_EQ(s.outcome, c.outcome);
        EXPECT_EQ(s.not_ours, c.not_ours);
        EXPECT_EQ(s.saved, 0u);
        EXPECT_TRUE(s.aside.empty());
        EXPECT_EQ(bytes_of(path), before);
        EXPECT_EQ(fs::exists(path), c.outcome != Salvage::Outcome::Unreadable);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            names.push_back(e.path().filename().string());
        }
        // A work folder or a file set aside would add a second name.
        EXPECT_EQ(names.size(), fs::exists(path) ? 1u : 0u);
    }
}

}  // namespace
}  // namespace storetest
