/*
 * Checks text of fixed size: comparison that ignores trailing blanks, trimming, and two storage
 * types. FixedString fills its whole width with blanks, while CString ends in a zero byte that
 * takes one place of its size. Both cut text that is too long on the right.
 */
#include "runtime/text/fixed_string.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using rt::text::CString;
using rt::text::equal_padded;
using rt::text::FixedString;
using rt::text::trim_right;

struct PaddedCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(EqualPadded, TrailingBlanksNeverMatterLeadingBlanksAndCaseDo) {
    const PaddedCase cases[] = {
        {"", "", true},     {"u", "u", true},     {"u", "u   ", true},    {"u   ", "u", true},
        {"", "    ", true}, {" u", "u", false},   {"U", "u", false},      {"u!", "u", false},
        {"u", "u!", false}, {"ab", "a b", false}, {"a\tb", "a b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equal_padded(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
        // The result must not depend on which side is the longer one.
        EXPECT_EQ(equal_padded(c.b, c.a), c.equal) << "swapped: " << c.a;
    }
}

TEST(EqualPadded, AZeroByteIsAnOrdinaryCharacter) {
    using namespace std::string_view_literals;
    // The sv suffix counts the zero byte; as a plain C string the text would end before it and
    // compare equal.
    EXPECT_FALSE(equal_padded("a\0"sv, "a"sv));
    EXPECT_FALSE(equal_padded("a"sv, "a \0"sv));
}

TEST(TrimRight, RemovesOnlyTrailingBlanks) {
    EXPECT_EQ(trim_right("  a b  "), "  a b");
    EXPECT_EQ(trim_right("    "), "");
    EXPECT_EQ(trim_right(""), "");
    EXPECT_EQ(trim_right("a\t"), "a\t");
}

TEST(FixedString, PadsWithBlanksAndCutsOnTheRight) {
    FixedString<5> s;
    EXPECT_EQ(s.view(), "     ");
    s = "ab";
    EXPECT_EQ(s.view(), "ab   ");
    EXPECT_EQ(s.trimmed(), "ab");
    s = "abcdefg";
    EXPECT_EQ(s.view(), "abcde");
    EXPECT_TRUE(s == "abcde  ");
    // The f was cut off on assignment, so it cannot match.
    EXPECT_FALSE(s == "abcdef");
    FixedString<8> t("abcde");
    EXPECT_TRUE(s == t);
}

TEST(CString, KeepsRoomForTheZeroByte) {
    CString<4> c("abcdef");
    EXPECT_EQ(c.view(), "abc");
    EXPECT_EQ(std::strlen(c.c_str()), 3u);
    c = "x";
    EXPECT_EQ(c.view(), "x");
    // The earlier text had b at this place, so the shorter one must write its own zero.
    EXPECT_EQ(c.bytes[1], '\0');
}

}  // namespace
