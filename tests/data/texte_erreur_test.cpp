// How the warnings quote the store's error: its text and code, the system's text behind a
// low-level failure, no trailing blanks, and a cut at 150 characters.

#include <gtest/gtest.h>

#include <string>

#include "data/catalogue.h"
#include "data/recording_window_layer.h"

namespace {

using datatest::RecordingWindowLayer;

// Feeds store errors to the catalogue and checks the text that comes out. Each row of CAS goes
// through MONTRER as warning 30, and the recorded box must hold the expected text inside the fixed
// sentence. No store or file is involved, and the last test looks at TEXTE_ERREUR alone.
struct Cas {
    const char* nom;
    rt::store::Error erreur;
    std::string attendu;  // the error text as warning 30 shows it
};

// Found by GoogleTest because it shares the namespace of Cas; failures then print the case name.
void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

// Lengths chosen around the limit, as " (5)" adds 4 characters: 146 gives exactly 150, 147 gives
// 151 and loses the closing parenthesis, and 149 is cut just after the blank, which is then
// dropped.
const std::string x146(146, 'x');
const std::string x147(147, 'x');
const std::string x149(149, 'x');
const std::string y200(200, 'y');

const Cas CAS[] = {
    {"StoreTextAndCode", {5, "Access Denied", "", 0}, "Access Denied (5)"},
    {"StoreTextLosesTrailingBlanks", {2, "File Not Found    ", "", 0}, "File Not Found (2)"},
    {"LowLevelTextAndCodeInsteadOf90",
     {90, "File System Error", "No space left on device", 28},
     "No space left on device (28)"},
    {"LowLevelTextLosesTrailingBlanks",
     {90, "File System Error", "Disque plein   ", 112},
     "Disque plein (112)"},
    {"SystemTextIgnoredForOtherCodes",
     {46, "Key File Must Be Rebuilt", "stale", 9},
     "Key File Must Be Rebuilt (46)"},
    {"ExactlyOneHundredFiftyIsKept", {5, x146, "", 0}, x146 + " (5)"},
    {"CutAtOneHundredFifty", {5, x147, "", 0}, x147 + " (5"},
    {"CutThenTrailingBlankDropped", {5, x149, "", 0}, x149},
    {"LongLowLevelTextCut", {90, "File System Error", y200, 5}, y200.substr(0, 150)},
};

class TexteErreur : public testing::TestWithParam<Cas> {};

TEST_P(TexteErreur, AsWarning30QuotesIt) {
    const Cas& c = GetParam();
    RecordingWindowLayer ui;
    rappelette::catalogue::MONTRER(ui, c.erreur, 30, "RAPPELS", "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "Ouverture fichier (RAPPELS) impossible.  Erreur: " + c.attendu + ".");
}

// nom becomes part of the test name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Regles, TexteErreur, testing::ValuesIn(CAS),
                         [](const testing::TestParamInfo<Cas>& i) { return i.param.nom; });

TEST(TexteErreur, IsAFixedTextOf150) {
    const auto t = rappelette::catalogue::TEXTE_ERREUR({5, "Access Denied", "", 0});
    // The 17 characters of text are padded to the full size; trimmed() removes the padding.
    EXPECT_EQ(t.size(), 150u);
    EXPECT_EQ(t.trimmed(), "Access Denied (5)");
}

}  // namespace
