/*
 * Pins down the rules for windows that can be checked without drawing anything: which control gets
 * the focus, what text a control shows, and what a message box offers. The focus tests build small
 * window definitions by hand and pass control numbers in and out, with 0 standing for no focus
 * yet. The text tests go from a picture or caption to the string shown. The message box tests turn
 * a sum of button values into an ordered list with captions and a default.
 */
#include "runtime/ui/window_rules.h"

#include <gtest/gtest.h>

namespace rt::ui {
namespace {

// The defaults describe a control that can take the focus; each test switches off just the
// property that should rule it out.
Control make(int number, ControlType type, bool tab = true, bool disabled = false,
             bool hidden = false) {
    Control c;
    c.number = number;
    c.type = type;
    c.in_tab_order = tab;
    c.disabled = disabled;
    c.hidden = hidden;
    return c;
}

// 1 prompt, 2 button, 3 entry out of the tab order, 4 disabled button, 5 hidden entry, 6 button.
WindowDef sample() {
    // Only 2 and 6 can take the focus, and 3, 4 and 5 between them are each ruled out for a
    // different reason, so a step from 2 to 6 passes all three checks.
    WindowDef d;
    d.controls = {make(1, ControlType::Prompt, false),
                  make(2, ControlType::Button),
                  make(3, ControlType::Entry, false),
                  make(4, ControlType::Button, true, true),
                  make(5, ControlType::Entry, true, false, true),
                  make(6, ControlType::Button)};
    return d;
}

TEST(FocusRules, SelectGoesToTheNextControlThatCanTakeTheFocus) {
    const WindowDef d = sample();
    struct Case {
        int select, current, expected;
    } cases[] = {
        {2, 0, 2},             // can take it
        {1, 0, 2},             // a prompt: the next one that can
        {3, 2, 6},             // out of the tab order, 4 disabled, 5 hidden: on to 6
        {6, 2, 6}, {4, 6, 6},  // disabled: 5 hidden, 6 can
        {9, 2, 2},             // no such control: unchanged
        {0, 6, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(focus_target(d, c.select, c.current), c.expected) << "select " << c.select;
    }
}

TEST(FocusRules, SelectWrapsRoundAfterTheLastControl) {
    WindowDef d;
    d.controls = {make(1, ControlType::Button), make(2, ControlType::Prompt, false),
                  make(3, ControlType::String, false)};
    // The search starts at the prompt, passes 3, and comes round to 1, which stands before the
    // control asked for.
    EXPECT_EQ(focus_target(d, 2, 0), 1);
}

TEST(FocusRules, NothingCanTakeTheFocusLeavesItWhereItIs) {
    WindowDef d;
    // The text box is in the tab order but disabled, so being in the order is not enough on its
    // own.
    d.controls = {make(0, ControlType::Panel, false), make(1, ControlType::TextBox, true, true),
                  make(2, ControlType::String, false)};
    EXPECT_EQ(focus_target(d, 1, 0), 0);
    EXPECT_EQ(first_focus(d), 0);
    EXPECT_EQ(next_in_tab_order(d, 0), 0);
}

TEST(FocusRules, TabCyclesThroughTheTabOrder) {
    const WindowDef d = sample();
    EXPECT_EQ(first_focus(d), 2);
    EXPECT_EQ(next_in_tab_order(d, 2), 6);
    EXPECT_EQ(next_in_tab_order(d, 6), 2);
}

TEST(FocusRules, ShiftTabGoesBackToTheControlFromWhichTabLeads) {
    const WindowDef d = sample();
    struct Case {
        int current, expected;
    } cases[] = {
        {6, 2},  // back over 5 hidden, 4 disabled, 3 out of the order
        {2, 6},  // wrapping round
        {3, 2},  // from a control out of the order: the one before it that can
        {0, 6},  // from nothing: the last
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previous_in_tab_order(d, c.current), c.expected) << "from " << c.current;
    }
}

// Only spaces at the end go: leading ones stay, and a tab stops the trimming, as in the last case.
TEST(ShownText, ScreensDropTheBlanksThatFillAFixedLengthText) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {{"Unique   ", "Unique"},
                 {"  au centre  ", "  au centre"},
                 {"     ", ""},
                 {"", ""},
                 {"sans blanc", "sans blanc"},
                 {"a\tb\t ", "a\tb\t"}};
    for (const auto& c : cases) EXPECT_EQ(screen_text(c.text), c.shown) << c.text;
}

TEST(ShownText, TextPicturesCutOrPadAndNumbersGoThroughTheFormatter) {
    // Six characters with no terminating zero, so the length must be passed along with the buffer.
    char text[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    std::int32_t long_value = 360100;
    std::uint8_t byte_value = 7;
    // Echoes the picture and the raw number, which shows that both reach the formatter unchanged
    // and keeps real number formatting out of this test.
    PictureFormatter f = [](std::int32_t v, std::string_view p) {
        return std::string(p) + ":" + std::to_string(v);
    };
    Control c;
    c.picture = "s4";
    Variable t = Variable::text(text, sizeof text);
    EXPECT_EQ(shown_text(c, &t, f), "abcd");
    // Eight places for six characters: two spaces are added on the right.
    c.picture = "s8";
    EXPECT_EQ(shown_text(c, &t, f), "abcdef  ");
    c.picture = "";
    EXPECT_EQ(shown_text(c, &t, f), "abcdef");
    c.picture = "T4";
    Variable l = Variable::long_(&long_value);
    EXPECT_EQ(shown_text(c, &l, f), "T4:360100");
    c.picture = "N2B";
    Variable b = Variable::byte(&byte_value);
    EXPECT_EQ(shown_text(c, &b, f), "N2B:7");
    // With no variable the control's own text is shown, its ampersand still in place, and the
    // picture left over from the step above plays no part.
    c.text = "&OK";
    EXPECT_EQ(shown_text(c, nullptr, f), "&OK");
}

TEST(ShownText, DeclarationsMustMatchTheVariable) {
    char text[15] = {};
    std::int32_t n = 0;
    Control c;
    c.declared = "STRING(15)";
    EXPECT_TRUE(matches_declaration(c, Variable::text(text, 15)));
    // The declared length must match exactly: a 9-byte text does not fit STRING(15), even though
    // it is shorter.
    EXPECT_FALSE(matches_declaration(c, Variable::text(text, 9)));
    EXPECT_FALSE(matches_declaration(c, Variable::long_(&n)));
    c.declared = "LONG";
    EXPECT_TRUE(matches_declaration(c, Variable::long_(&n)));
}

TEST(Mnemonics, AmpersandsAreRemovedAndDoubledOnesKept) {
    EXPECT_EQ(strip_mnemonic("&Oui"), "Oui");
    EXPECT_EQ(strip_mnemonic("A&bandonner"), "Abandonner");
    EXPECT_EQ(strip_mnemonic("Rock && Roll"), "Rock & Roll");
    EXPECT_EQ(strip_mnemonic("OK"), "OK");
    EXPECT_TRUE(caption_reads("&Oui", "Oui"));
    EXPECT_TRUE(caption_reads("Rock && Roll", "Rock & Roll"));
    // The ampersand is removed from the caption only, so the plain text must be given without it;
    // the comparison also minds case.
    EXPECT_FALSE(caption_reads("&Oui", "&Oui"));
    EXPECT_FALSE(caption_reads("&Oui", "oui"));
}

std::vector<int> values(const MessageBoxModel& m) {
    std::vector<int> v;
    for (const auto& b : m.buttons) v.push_back(b.value);
    return v;
}

TEST(MessageBoxModel, ButtonsInTheirOrderWithTheDefaultRule) {
    // A caption's place in the list goes with its button's bit: 6 is 2 + 4, places 1 and 2, hence
    // Oui and Non. The literal is split after \xE9 because the "e" that follows is a hexadecimal
    // digit and would be read as part of the escape.
    const std::vector<std::string> fr{"OK",
                                      "&Oui",
                                      "&Non",
                                      "A&bandonner",
                                      "&R\xE9"
                                      "essayer",
                                      "&Ignorer",
                                      "Annuler",
                                      "Aid&e"};
    // The first number is a sum of button values: 70 is 2 + 4 + 64, giving Yes, No and Cancel. A
    // requested default counts only if its button is shown, and the last field is true exactly
    // when Cancel is among them.
    struct Case {
        int buttons, requested_default;
        std::vector<int> shown;
        int expected_default;
        bool cancel;
    } cases[] = {
        {0, 1, {kOk}, kOk, false},
        {1, 1, {kOk}, kOk, false},
        {6, 4, {kYes, kNo}, kNo, false},
        {6, 2, {kYes, kNo}, kYes, false},
        {6, 64, {kYes, kNo}, kYes, false},  // not shown: the first shown is the default
        {65, 64, {kOk, kCancel}, kCancel, true},
        {70, 64, {kYes, kNo, kCancel}, kCancel, true},
        {80, 64, {kRetry, kCancel}, kCancel, true},
        {256, 1, {kOk}, kOk, false},  // nothing known: OK alone
    };
    for (const auto& c : cases) {
        auto m = message_box_model(c.buttons, c.requested_default, fr);
        EXPECT_EQ(values(m), c.shown) << c.buttons;
        EXPECT_EQ(m.default_button, c.expected_default) << c.buttons;
        EXPECT_EQ(m.cancel_shown, c.cancel) << c.buttons;
    }
    auto m = message_box_model(6, 4, fr);
    EXPECT_EQ(m.buttons[0].caption, "&Oui");
    EXPECT_EQ(m.buttons[1].caption, "&Non");
}

TEST(MessageBoxModel, MissingCaptionsFallBackToTheDefaults) {
    // The list holds a caption for OK alone, so Cancel's place lies past its end and the built-in
    // English word is used.
    auto m = message_box_model(kCancel, kCancel, {"OK"});
    ASSERT_EQ(m.buttons.size(), 1u);
    EXPECT_EQ(m.buttons[0].caption, "Cancel");
}

TEST(MessageBoxModel, ABarStartsANewLine) { EXPECT_EQ(message_lines("a|b"), "a\nb"); }

}  // namespace
}  // namespace rt::ui
