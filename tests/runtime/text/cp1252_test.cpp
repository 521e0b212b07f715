#include "runtime/text/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
namespace text = rt::text;

char b(unsigned v) { return static_cast<char>(static_cast<unsigned char>(v)); }

// Every byte's expected upper and lower form, written out from the Windows pairs rather than
// derived the way the code derives them.
unsigned expected_upper(unsigned v) {
    if (v >= 'a' && v <= 'z') return v - 32;
    switch (v) {
        case 0x9A:
            return 0x8A;
        case 0x9C:
            return 0x8C;
        case 0x9E:
            return 0x8E;
        case 0xFF:
            return 0x9F;
        default:
            break;
    }
    if (v >= 0xE0 && v <= 0xFE && v != 0xF7) return v - 32;
    return v;
}
unsigned expected_lower(unsigned v) {
    if (v >= 'A' && v <= 'Z') return v + 32;
    switch (v) {
        case 0x8A:
            return 0x9A;
        case 0x8C:
            return 0x9C;
        case 0x8E:
            return 0x9E;
        case 0x9F:
            return 0xFF;
        default:
            break;
    }
    if (v >= 0xC0 && v <= 0xDE && v != 0xD7) return v + 32;
    return v;
}

TEST(CasePairs, EveryByteAsWindowsPairsIt) {
    for (unsigned v = 0; v < 256; ++v) {
        EXPECT_EQ(text::to_upper(b(v)), b(expected_upper(v))) << "byte " << v;
        EXPECT_EQ(text::to_lower(b(v)), b(expected_lower(v))) << "byte " << v;
    }
}

TEST(CasePairs, NamedLetters) {
    struct Case {
        unsigned lower, upper;
        bool paired;
    };
    const Case cases[] = {
        {0xE9, 0xC9, true},   // é É
        {0xE0, 0xC0, true},   // à À
        {0xE7, 0xC7, true},   // ç Ç
        {0xFB, 0xDB, true},   // û Û
        {0x9C, 0x8C, true},   // œ Œ
        {0xFF, 0x9F, true},   // ÿ Ÿ
        {0x9A, 0x8A, true},   // š Š
        {0x9E, 0x8E, true},   // ž Ž
        {0xDF, 0xDF, false},  // ß has no capital
        {0xB5, 0xB5, false},  // µ
        {0xF7, 0xF7, false},  // ÷
        {0xD7, 0xD7, false},  // ×
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::to_upper(b(c.lower)), b(c.upper)) << c.lower;
        EXPECT_EQ(text::to_lower(b(c.upper)), b(c.lower)) << c.upper;
    }
}

TEST(CasePairs, WholeTexts) {
    EXPECT_EQ(text::to_lower("\xC9T\xC9 \xC0 \xC7"
                             "A!"),
              "\xE9t\xE9 \xE0 \xE7"
              "a!");
    EXPECT_EQ(text::to_upper("ao\xFBt \xDF"), "AO\xDBT \xDF");
    EXPECT_EQ(text::to_lower(""), "");
}

TEST(Utf8, NamedCharacters) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const Case cases[] = {
        {"Ao\xFBt", "Ao\xC3\xBBt"},  // û
        {"\xC9v\xE8nement", "\xC3\x89v\xC3\xA8nement"},
        {"\x80", "\xE2\x82\xAC"},  // €
        {"\x9C", "\xC5\x93"},      // œ
        {"\x9F", "\xC5\xB8"},      // Ÿ
        {"\x99", "\xE2\x84\xA2"},  // ™
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\xA0", "\xC2\xA0"},
        {"\xFF", "\xC3\xBF"},
        {"a\0b"s, "a\0b"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::to_utf8(c.cp1252), c.utf8);
        EXPECT_EQ(text::from_utf8(c.utf8), c.cp1252);
    }
}

TEST(Utf8, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (unsigned v = 0; v < 256; ++v) all += b(v);
    auto utf8 = text::to_utf8(all);
    EXPECT_EQ(text::from_utf8(utf8), all);
    auto utf16 = text::to_utf16(all);
    ASSERT_EQ(utf16.size(), 256u);
    EXPECT_EQ(text::from_utf16(utf16), all);
    // Each byte alone too, so that a neighbour cannot hide a fault.
    for (unsigned v = 0; v < 256; ++v) {
        std::string one(1, b(v));
        EXPECT_EQ(text::from_utf8(text::to_utf8(one)), one) << v;
        EXPECT_EQ(text::from_utf16(text::to_utf16(one)), one) << v;
    }
}

TEST(Utf8, InvalidInputIsRefusedWithItsOffset) {
    struct Case {
        std::string utf8;
        std::size_t offset;
    };
    const Case cases[] = {
        {"ab\x80", 2},            // lone continuation byte
        {"a\xC3", 1},             // truncated at the end
        {"a\xC3(b", 1},           // bad continuation
        {"\xC0\xA9", 0},          // overlong
        {"\xE0\x80\xA9", 0},      // overlong, three bytes
        {"x\xED\xA0\x80", 1},     // surrogate
        {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 0},  // no such lead byte
        {"\xFF", 0},
        {"ok\xE2\x82", 2},  // truncated three-byte form
    };
    for (const auto& c : cases) {
        std::size_t offset = 999;
        EXPECT_EQ(text::from_utf8(c.utf8, &offset), std::nullopt) << c.utf8;
        EXPECT_EQ(offset, c.offset) << c.utf8;
    }
}

TEST(Utf8, CharactersWithoutAWindows1252FormAreRefused) {
    struct Case {
        std::string utf8;
        std::size_t offset;
    };
    const Case cases[] = {
        {"\xC2\x80", 0},           // U+0080: 80 is the euro sign, not this control
        {"\xC2\x9F", 0},           // U+009F
        {"ab\xC4\x80", 2},         // U+0100 Ā
        {"\xE5\xB9\xB4", 0},       // U+5E74 年
        {"x\xF0\x9F\x98\x80", 1},  // U+1F600, outside the BMP
        {"\xE2\x82\xAD", 0},       // U+20AD, next to the euro sign
    };
    for (const auto& c : cases) {
        std::size_t offset = 999;
        EXPECT_EQ(text::from_utf8(c.utf8, &offset), std::nullopt) << c.utf8;
        EXPECT_EQ(offset, c.offset) << c.utf8;
    }
    EXPECT_EQ(text::from_utf8("\xC2\x80"), std::nullopt);  // the offset is optional
}

TEST(Utf16, RefusesSurrogatesAndCharactersWithoutAForm) {
    EXPECT_EQ(text::from_utf16(u"\u00C9t\u00E9 \u20AC"), "\xC9t\xE9 \x80");
    EXPECT_EQ(text::from_utf16(u"\u0100"), std::nullopt);
    EXPECT_EQ(text::from_utf16(u"\u0080"), std::nullopt);
    EXPECT_EQ(text::from_utf16(u"a\U0001F600"), std::nullopt);
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(text::from_utf16(lone), std::nullopt);
    EXPECT_EQ(text::from_utf16(u""), "");
}

}  // namespace
