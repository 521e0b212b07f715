/*
 * Exercises the reader that turns a script, one answer per line, into a list of Action values.
 * Single lines go through parse_action, while streams, files and ready-made lists of lines have
 * their own entry points. Much of it concerns limits: line length, number of actions, waiting time
 * and bytes read must stay bounded whatever the script holds. A bad line becomes an Invalid entry
 * in the list and does not stop the reading.
 */
#include "runtime/ui/journal/actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "runtime/ui/window_layer.h"
#include "support/temp_dir.h"

namespace rt::ui::journal {
namespace {

using K = Action::Kind;

// A line that matches no command word is taken as a button caption, with the blanks around it
// removed and its UTF-8 turned into Windows-1252. A command word with a bad argument, such as
// "touche F13" or "attendre 5s", is Invalid and does not fall back to a caption.
TEST(Actions, EveryWordOfTheScript) {
    struct Case {
        const char* line;
        K kind;
        int key;
        // Too long a wait is lowered to kMaxWaitSeconds, even when the number would not fit in a
        // long long; a negative one is Invalid.
        long long seconds;
        const char* text;
    } cases[] = {
        {"OK", K::Button, 0, 0, "OK"},
        {"  Relancer Rappelette  ", K::Button, 0, 0, "Relancer Rappelette"},
        {"R\xC3\xA9"
         "essayer",
         K::Button, 0, 0,
         "R\xE9"
         "essayer"},  // UTF-8 in the file
        {"clic", K::Click, 0, 0, ""},
        {"clic-droit", K::RightClick, 0, 0, ""},
        {"double-clic", K::DoubleClick, 0, 0, ""},
        {"maj-clic", K::ShiftClick, 0, 0, ""},
        {"touche F10", K::Key, kKeyF10, 0, ""},
        {"touche F12", K::Key, kKeyF12, 0, ""},
        {"touche F1", K::Key, kKeyF1, 0, ""},
        {"entree", K::Enter, 0, 0, ""},
        {"echap", K::Escape, 0, 0, ""},
        {"tab", K::Tab, 0, 0, ""},
        {"fermer", K::Close, 0, 0, ""},
        {"attendre 10", K::Wait, 0, 10, ""},
        {"attendre 0", K::Wait, 0, 0, ""},
        {"attendre 99999999999999999999999", K::Wait, 0, kMaxWaitSeconds, ""},
        {"attendre 9999999", K::Wait, 0, kMaxWaitSeconds, ""},
        {"attendre -5", K::Invalid, 0, 0, ""},
        {"attendre dix", K::Invalid, 0, 0, ""},
        {"attendre 5s", K::Invalid, 0, 0, ""},
        {"touche F13", K::Invalid, 0, 0, ""},
        {"touche X", K::Invalid, 0, 0, ""},
    };
    for (const auto& c : cases) {
        Action a = parse_action(c.line);
        EXPECT_EQ(a.kind, c.kind) << c.line;
        // Only the field that belongs to the kind is compared; the other columns of the row are
        // fillers.
        if (c.kind == K::Key) {
            EXPECT_EQ(a.key_code, c.key) << c.line;
        }
        if (c.kind == K::Wait) {
            EXPECT_EQ(a.seconds, c.seconds) << c.line;
        }
        if (c.kind == K::Button) {
            EXPECT_EQ(a.text, c.text) << c.line;
        }
    }
}

TEST(Actions, CommentsBlankLinesAndWindowsLineEndsAreSkipped) {
    // Five lines give two actions: the comment, the empty line and the line of blanks leave no
    // entry, not even an Invalid one.
    std::istringstream in("# a comment\r\n\r\nOK\r\n   \nattendre 3\n");
    auto v = read_actions(in);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].kind, K::Button);
    EXPECT_EQ(v[0].text, "OK");
    EXPECT_EQ(v[1].kind, K::Wait);
}

TEST(Actions, AHugeLineIsCutAndRejectedWithoutBeingHeld) {
    std::string huge(10'000'000, 'x');
    std::istringstream in(huge + "\nOK");
    auto v = read_actions(in);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].kind, K::Invalid);
    // The entry keeps no more than the bound of the line, yet the rest must still be skipped up to
    // its end, or OK would not come out as the second action.
    EXPECT_LE(v[0].line.size(), kMaxLineLength);
    EXPECT_EQ(v[1].text, "OK");
}

TEST(Actions, TheNumberOfActionsIsBounded) {
    std::string many;
    // The 50 lines too many are dropped, and those up to the bound are kept.
    for (std::size_t i = 0; i < kMaxActions + 50; ++i) many += "clic\n";
    std::istringstream in(many);
    EXPECT_EQ(read_actions(in).size(), kMaxActions);
}

TEST(Actions, BinaryGarbageNeverCrashes) {
    std::string junk;
    // 37 and 256 have no common factor, so each byte value turns up, line ends included, and the
    // text is the same on every run.
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 37) % 256);
    std::istringstream in(junk);
    auto v = read_actions(in);
    for (const auto& a : v) EXPECT_LE(a.line.size(), kMaxLineLength);
}

// A stream of `total` bytes made from `head` and then `pattern` repeated, produced a buffer at
// a time, that counts what the reader took from it.
class CountingSource : public std::streambuf {
public:
    // The total includes the head. The pattern must not be empty, because its size is used as a
    // divisor.
    CountingSource(std::string head, std::string pattern, std::size_t total)
        : head_(std::move(head)), pattern_(std::move(pattern)), left_(total) {}
    // Counts whole buffers as they are filled, so it can run up to 4096 bytes ahead of what the
    // reader has used.
    std::size_t handed_out() const { return handed_out_; }

protected:
    // Called when the buffer is used up. It refills the buffer and returns the first byte without
    // consuming it, as the stream then takes that byte from the buffer itself.
    int_type underflow() override {
        if (left_ == 0) return traits_type::eof();
        std::size_t n = 0;
        while (n < sizeof buf_ && n < left_) {
            // With the head "OK\n", position 3 is the first byte of the pattern.
            buf_[n] =
                at_ < head_.size() ? head_[at_] : pattern_[(at_ - head_.size()) % pattern_.size()];
            ++n;
            ++at_;
        }
        left_ -= n;
        handed_out_ += n;
        setg(buf_, buf_, buf_ + n);
        // The conversion keeps a byte FF from being mistaken for the end of the stream.
        return traits_type::to_int_type(buf_[0]);
    }

private:
    std::string head_, pattern_;
    std::size_t left_;
    // Position in the whole stream, not in the buffer, so the pattern carries on unbroken across
    // refills.
    std::size_t at_ = 0;
    std::size_t handed_out_ = 0;
    char buf_[4096];
};

TEST(Actions, AHugeScriptIsReadOnlyUpToItsBoundWhateverItHolds) {
    // Four times the bound of bytes: lines that count as no answer must stop the reader too.
    const std::size_t total = 4 * kMaxScriptBytes;
    struct Case {
        const char* what;
        // The zero byte is built with a count, as the literal would give an empty pattern.
        std::string pattern;
    } cases[] = {
        {"no end of line at all", std::string(1, '\0')},
        {"blank lines", "\n"},
        {"comments", "# nothing to do\n"},
        {"lines that are too long", std::string(300, 'x') + "\n"},
        {"blanks", " \t \r\n"},
    };
    for (const auto& c : cases) {
        CountingSource src("OK\n", c.pattern, total);
        std::istream in(&src);
        auto v = read_actions(in);
        // The extra 4096 allows for one buffer filled just before the bound was reached.
        EXPECT_LE(src.handed_out(), kMaxScriptBytes + 4096) << c.what;
        ASSERT_FALSE(v.empty()) << c.what;
        EXPECT_EQ(v[0].kind, K::Button) << c.what;  // what came before the bound is kept
        // Lines that are too long do leave entries, so the bound on actions has to hold here as
        // well.
        EXPECT_LE(v.size(), kMaxActions) << c.what;
    }
}

TEST(Actions, AHugeSparseFileIsNotReadToItsEnd) {
    testsupport::TempDir dir;
    const auto file = dir / "actions";
    {
        std::ofstream out(file, std::ios::binary);
        out << "clic\n";
    }
    std::filesystem::resize_file(file, 256u * 1024 * 1024);  // a hole of zeros, no end of line
    std::ifstream in(file, std::ios::binary);
    auto v = read_actions(in);
    // Moving by 0 only reports the position. It is asked of the buffer because tellg gives -1 once
    // the stream is in a failed state.
    const auto consumed = static_cast<std::size_t>(in.rdbuf()->pubseekoff(0, std::ios::cur));
    EXPECT_LE(consumed, kMaxScriptBytes + 65536);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v[0].kind, K::Click);
}

TEST(Actions, ALeadingByteOrderMarkIsNotPartOfTheFirstAnswer) {
    struct Case {
        std::string text;
        std::vector<K> kinds;
    } cases[] = {
        {"\xEF\xBB\xBFOK\nclic\n", {K::Button, K::Click}},
        {"\xEF\xBB\xBF  clic\r\n", {K::Click}},
        {"\xEF\xBB\xBF\nclic", {K::Click}},
        {"\xEF\xBB\xBF# comment\ntab", {K::Tab}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB", {K::Button}},  // not a mark: an unknown caption, as before
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        auto v = read_actions(in);
        std::vector<K> kinds;
        for (const auto& a : v) kinds.push_back(a.kind);
        EXPECT_EQ(kinds, c.kinds) << c.text;
        // The size test leaves out the two-byte entry, whose caption is not OK.
        if (!v.empty() && v[0].kind == K::Button && c.text.size() > 3) {
            EXPECT_EQ(v[0].text, "OK");
        }
    }
    // Only at the very start: further down the mark is part of the line.
    std::istringstream later(
        "clic\n\xEF\xBB\xBF"
        "clic\n");
    auto v = read_actions(later);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NE(v[1].kind, K::Click);
    // The same through a file, and through the lines given to a test runtime.
    testsupport::TempDir dir;
    {
        std::ofstream out(dir / "actions", std::ios::binary);
        out << "\xEF\xBB\xBFRelancer Rappelette\r\n";
    }
    auto f = read_actions_file(dir / "actions");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].text, "Relancer Rappelette");
    auto p =
        parse_actions({"\xEF\xBB\xBF"
                       "clic",
                       "clic"});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].kind, K::Click);
}

TEST(Actions, AMissingFileGivesNoActions) {
    // A missing file looks the same to the caller as an empty script, and nothing is thrown.
    EXPECT_TRUE(read_actions_file("/nonexistent/dir/actions").empty());
}

}  // namespace
}  // namespace rt::ui::journal
