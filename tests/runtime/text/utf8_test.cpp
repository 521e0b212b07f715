/*
 * Checks UTF-8 and UTF-16 conversion against tables of boundary cases. One table serves both
 * directions of UTF-8: each entry is measured, decoded and validated, and the well-formed ones are
 * then encoded back to the same bytes. The UTF-16 table is written big-endian and run in both byte
 * orders, and it tells damaged input from input that merely ends too soon.
 */
#include "runtime/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/text/utf16.h"

namespace rt::text {
namespace {

// Byte sequences, whether they start with a well-formed sequence and which code point it is.
struct Sequence {
    std::string bytes;
    std::size_t length;  // of the first sequence; 0 = ill-formed
    // Means something only when length is not 0; ill-formed entries hold 0 as a filler.
    char32_t cp;
    const char* what;
};

// E2 82 AC decodes as 2 << 12, 2 << 6 and 2C, together 20AC. The ill-formed entries include near
// misses of the limits: E0 9F BF would be 7FF, which already has a two-byte form, and F4 90 80 80
// would be 110000.
const Sequence kTable[] = {
    {"A", 1, U'A', "ASCII"},
    {std::string(1, '\0'), 1, 0, "NUL"},
    {"\x7F", 1, 0x7F, "the last one-byte form"},
    {"\xC2\x80", 2, 0x80, "the first two-byte form"},
    {"\xC3\xA9", 2, 0xE9, "é"},
    {"\xDF\xBF", 2, 0x7FF, "the last two-byte form"},
    {"\xE0\xA0\x80", 3, 0x800, "the first three-byte form"},
    {"\xE2\x82\xAC", 3, 0x20AC, "€"},
    {"\xED\x9F\xBF", 3, 0xD7FF, "just below the surrogates"},
    {"\xEE\x80\x80", 3, 0xE000, "just above them"},
    {"\xEF\xBF\xBD", 3, 0xFFFD, "the replacement character"},
    {"\xEF\xBF\xBF", 3, 0xFFFF, "the last three-byte form"},
    {"\xF0\x90\x80\x80", 4, 0x10000, "the first four-byte form"},
    {"\xF0\x9F\x94\x94", 4, 0x1F514, "a bell"},
    {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF, "the greatest code point"},
    // Ill-formed.
    {"\x80", 0, 0, "a stray continuation byte"},
    {"\xBF", 0, 0, "another"},
    {"\xC0\x80", 0, 0, "C0: an overlong NUL"},
    {"\xC1\xBF", 0, 0, "C1: an overlong 7F"},
    {"\xE0\x9F\xBF", 0, 0, "an overlong three-byte form"},
    {"\xF0\x8F\xBF\xBF", 0, 0, "an overlong four-byte form"},
    {"\xED\xA0\x80", 0, 0, "a high surrogate"},
    {"\xED\xBF\xBF", 0, 0, "a low surrogate"},
    {"\xF4\x90\x80\x80", 0, 0, "past U+10FFFF"},
    {"\xF5\x80\x80\x80", 0, 0, "F5 begins nothing"},
    {"\xFF", 0, 0, "FF begins nothing"},
    {"\xC3", 0, 0, "a two-byte form cut short"},
    {"\xE2\x82", 0, 0, "a three-byte form cut short"},
    {"\xF0\x9F\x94", 0, 0, "a four-byte form cut short"},
    {"\xE2\x41\xAC", 0, 0, "a continuation byte missing"},
    {"\xC3\xC3\xA9", 0, 0, "a lead byte where a continuation byte should be"},
};

TEST(Utf8, EachSequenceOfTheTableIsMeasuredDecodedAndValidatedAlike) {
    for (const Sequence& s : kTable) {
        EXPECT_EQ(utf8::sequence_length(s.bytes, 0), s.length) << s.what;
        std::size_t i = 0;
        const auto cp = utf8::decode(s.bytes, i);
        EXPECT_EQ(cp.has_value(), s.length > 0) << s.what;
        EXPECT_EQ(i, s.length) << s.what;  // not moved on an ill-formed one
        if (cp) {
            EXPECT_EQ(*cp, s.cp) << s.what;
        }
        // A well-formed entry is exactly one sequence, so length and size agree; an ill-formed one
        // has length 0 but is not empty.
        EXPECT_EQ(utf8::valid(s.bytes), s.length == s.bytes.size()) << s.what;
        // The text around it shows that checking goes on past the start, and that a sequence cut
        // short is not completed by the blank that follows it.
        EXPECT_EQ(utf8::valid("ok " + s.bytes + " ok"), s.length == s.bytes.size()) << s.what;
    }
}

TEST(Utf8, EncodingGivesTheBytesOfTheTableAndReplacesWhatHasNoForm) {
    for (const Sequence& s : kTable) {
        if (s.length == 0) continue;
        std::string out;
        utf8::append(out, s.cp);
        EXPECT_EQ(out, s.bytes) << s.what;
    }
    // Both ends of the surrogate range and the first value past the greatest code point; each must
    // come out as U+FFFD.
    for (char32_t none : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
        std::string out;
        utf8::append(out, none);
        EXPECT_EQ(out, "\xEF\xBF\xBD") << static_cast<unsigned>(none);
    }
    EXPECT_TRUE(utf8::valid(""));
    EXPECT_EQ(utf8::sequence_length("a", 1), 0u);  // past the end
}

TEST(Utf16, UnitsDecodeInBothOrdersSurrogatesPairedOnly) {
    struct Case {
        // Entries with a zero byte state their length, since a plain literal would stop at the
        // zero.
        std::string big_endian;  // the little-endian form is each unit's bytes swapped
        // Cut means that the bytes end before the unit or pair is complete, Damaged that a
        // surrogate stands without its partner.
        utf16::Decoded result;
        // For the pair D83D DD14 the sum is (3D << 10) + 114 + 10000 = 1F514, all in hexadecimal.
        char32_t cp;
        // Bytes taken, and so the index expected afterwards; after Cut or Damaged it has not
        // moved.
        std::size_t used;
        const char* what;
    } cases[] = {
        {std::string("\0A", 2), utf16::Decoded::Ok, U'A', 2, "ASCII"},
        {"\x20\xAC", utf16::Decoded::Ok, 0x20AC, 2, "€"},
        {"\xD8\x3D\xDD\x14", utf16::Decoded::Ok, 0x1F514, 4, "a pair"},
        {"\xDB\xFF\xDF\xFF", utf16::Decoded::Ok, 0x10FFFF, 4, "the greatest code point"},
        {std::string("\xDC\x00", 2), utf16::Decoded::Damaged, 0, 0, "a low surrogate alone"},
        {std::string("\xD8\x3D\0A", 4), utf16::Decoded::Damaged, 0, 0, "a high one alone"},
        {"\xD8\x3D", utf16::Decoded::Cut, 0, 0, "a high one at the end"},
        {"\xD8\x3D\xDD", utf16::Decoded::Cut, 0, 0, "its low half cut"},
        {"\x20", utf16::Decoded::Cut, 0, 0, "an odd byte"},
    };
    for (const Case& c : cases) {
        for (bool little : {false, true}) {
            std::string bytes = c.big_endian;
            if (little) {
                // Swaps whole units only. An odd last byte stays in place, so D8 3D DD becomes 3D
                // D8 DD.
                for (std::size_t k = 0; k + 1 < bytes.size(); k += 2)
                    std::swap(bytes[k], bytes[k + 1]);
            }
            std::size_t i = 0;
            char32_t cp = 0;
            EXPECT_EQ(utf16::decode(bytes, i, little, cp), c.result) << c.what << little;
            EXPECT_EQ(i, c.used) << c.what << little;
            if (c.result == utf16::Decoded::Ok) {
                EXPECT_EQ(cp, c.cp) << c.what << little;
            }
        }
    }
}

}  // namespace
}  // namespace rt::text
