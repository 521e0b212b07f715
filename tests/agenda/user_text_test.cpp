/*
 * Checks text conversion both ways between UTF-8 user text and stored Windows-1252 text. A refused
 * text comes back as a result that tests false and carries a French message naming the cause.
 * Length limits count characters, which equal stored bytes because the stored encoding uses one
 * byte for each. Reading back drops trailing blanks, and display on the terminal spells control
 * characters out as escapes.
 */
#include "text/user_text.h"

#include <gtest/gtest.h>

namespace agenda {
namespace {

TEST(StoreText, ConvertsUtf8ToWindows1252) {
    auto t = to_store_text("Fête à l'œuvre – 5 €");
    ASSERT_TRUE(t) << t.error;
    // Windows-1252 has œ at 9C, the en dash at 96 and the euro at 80, where Latin-1 has only
    // controls, so this line tells the two encodings apart.
    EXPECT_EQ(*t, "F\xEAte \xE0 l'\x9Cuvre \x96 5 \x80");
    EXPECT_EQ(from_store_text(*t + "   "), "Fête à l'œuvre – 5 €");
}

struct RefusedText {
    std::string utf8;
    std::string fragment;
};

class RefusedStoreText : public ::testing::TestWithParam<RefusedText> {};

TEST_P(RefusedStoreText, NamesTheCulprit) {
    auto t = to_store_text(GetParam().utf8);
    ASSERT_FALSE(t);
    EXPECT_NE(t.error.find(GetParam().fragment), std::string::npos) << t.error;
}

// Positions count from one: three letters precede the bad byte E9, so it is reported at 4. The NUL
// text is given its length, 5, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedStoreText,
    ::testing::Values(RefusedText{"Ch\xC5\x91sz", "« ő » (U+0151)"},       // Hungarian ő
                      RefusedText{"Appel \xF0\x9F\x98\x80", "(U+1F600)"},  // an emoji
                      RefusedText{"caf\xE9",
                                  "l'octet 0xE9 (position 4)"},  // Windows-1252, not UTF-8
                      RefusedText{"deux\nlignes", "un saut de ligne"},
                      RefusedText{"tab\tici", "une tabulation"},
                      RefusedText{std::string("nul\0x", 5), "caractère de contrôle"}));

TEST(StoreCode, KeepsAtMostEightCharacters) {
    EXPECT_EQ(*store_code("a!"), "a!");
    EXPECT_EQ(*store_code("12345678"), "12345678");
    EXPECT_EQ(*store_code("u   "), "u");  // trailing blanks never matter
    EXPECT_EQ(*store_code(" u"), " u");   // a leading one does: kept as given
    auto longer = store_code("123456789");
    ASSERT_FALSE(longer);
    EXPECT_NE(longer.error.find("8 au plus"), std::string::npos);
    // Eight accented letters are eight characters, not sixteen bytes.
    EXPECT_TRUE(store_code("éééééééé"));
}

TEST(StoreComment, RefusesOrCutsBeyond120) {
    std::string long_text(119, 'x');
    long_text += "éé";  // 121 characters, 123 bytes of UTF-8
    auto refused = store_comment(long_text, false);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error.find("121 caractères"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("--couper"), std::string::npos);
    // Starts false, so true can only come from the call. The 119 x and the first é make the 120
    // kept; a cut after 120 bytes of UTF-8 would have split that é.
    bool cut = false;
    auto kept = store_comment(long_text, true, &cut);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(cut);
    EXPECT_EQ(kept->size(), 120u);
    EXPECT_EQ(kept->back(), '\xE9');
    EXPECT_TRUE(store_comment(std::string(120, 'y'), false));
}

struct TerminalForm {
    std::string store;    // Windows-1252, as another program may have stored it
    std::string shown;    // UTF-8, on the terminal
    std::string control;  // control_character_in, "" for none
};

class ShownStoreText : public ::testing::TestWithParam<TerminalForm> {};

TEST_P(ShownStoreText, PrintsNoControlCharacter) {
    EXPECT_EQ(shown_store_text(GetParam().store), GetParam().shown);
    // Decoded first, so that a stored byte 9D is looked for as U+009D.
    std::string c = control_character_in(from_store_text(GetParam().store));
    if (GetParam().control.empty()) {
        EXPECT_EQ(c, "");
    } else {
        EXPECT_NE(c.find(GetParam().control), std::string::npos) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShownStoreText,
    ::testing::Values(TerminalForm{"F\xEAte \x80", "Fête €", ""},
                      TerminalForm{"C:\\dossier", "C:\\dossier", ""},
                      TerminalForm{"deux\nlignes", "deux\\nlignes", "un saut de ligne (U+000A)"},
                      TerminalForm{"a\r\nb", "a\\r\\nb", "un retour chariot (U+000D)"},
                      TerminalForm{"tab\there", "tab\\there", "une tabulation"},
                      TerminalForm{"\x1B[2J\x1B]0;titre\x07", "\\x1B[2J\\x1B]0;titre\\x07",
                                   "(U+001B)"},
                      TerminalForm{std::string("nul\0!", 5), "nul\\x00!", "(U+0000)"},
                      TerminalForm{"del\x7F", "del\\x7F", "(U+007F)"},
                      // The five bytes Windows-1252 leaves undefined are C1 controls: 9D is OSC.
                      TerminalForm{"osc\x9D"
                                   "0;x",
                                   "osc\\u009D0;x", "(U+009D)"},
                      TerminalForm{"dcs\x90", "dcs\\u0090", "(U+0090)"}));

}  // namespace
}  // namespace agenda
