/*
 * Checks how window definitions and message boxes become character cells, without a real terminal.
 * A definition goes through lay_out for its cell positions, place fits it to a screen size, and
 * draw_window paints it with a WindowView onto a Canvas in memory, which the tests read back as
 * UTF-8 rows. Message boxes take a similar path through lay_out_box and draw_box. The last tests
 * take the pieces beneath: the changed span of a row, wrapping, byte conversion and mnemonics.
 * Texts go in with one byte per character and come out as UTF-8, so expected rows and inputs are
 * spelled differently.
 */
#include "runtime/ui/terminal/layout.h"

#include <gtest/gtest.h>

#include "windows/definitions.h"

namespace rt::ui::terminal {
namespace {

using rappelette::DEFINITION_AFFICHE_EVENEMENT;
using rappelette::DEFINITION_ATTENTE_EVENEMENT;
using rappelette::DEFINITION_TRES_IMPORTANT;

std::vector<std::string> rows_of(const Canvas& c) {
    std::vector<std::string> out;
    for (int r = 0; r < c.height(); ++r) out.push_back(c.row_utf8(r));
    return out;
}

// Each row is searched on its own, so a text broken over two rows is not found. The text sought
// must be UTF-8, like the rows.
bool any_row_has(const Canvas& c, const std::string& text) {
    for (const auto& r : rows_of(c)) {
        if (r.find(text) != std::string::npos) return true;
    }
    return false;
}

// The program's windows on a common terminal: each fits, no two controls share a cell, every
// control stays in the client area and clear of the edges of the panels around it.
TEST(TerminalLayout, TheProgramsWindowsFitAnEightyByTwentyFourTerminalWithoutOverlaps) {
    for (const WindowDef* def : {&DEFINITION_AFFICHE_EVENEMENT(), &DEFINITION_ATTENTE_EVENEMENT(),
                                 &DEFINITION_TRES_IMPORTANT()}) {
        SCOPED_TRACE(def->procedure);
        const WindowLayout l = lay_out(*def);
        int row = -1, col = -1;
        ASSERT_TRUE(place(*def, l, 80, 24, row, col));
        // Panels enclose other controls and so share cells with them by design; they are kept out
        // of the overlap check and serve only as borders to stay clear of.
        std::vector<const PlacedControl*> panels, others;
        for (const PlacedControl& p : l.controls) {
            (def->controls[p.index].type == ControlType::Panel ? panels : others).push_back(&p);
        }
        for (const PlacedControl* p : others) {
            SCOPED_TRACE(def->controls[p->index].number);
            EXPECT_GE(p->col, 0);
            EXPECT_LE(p->col + p->width, l.client_width);
            EXPECT_LE(p->row + p->height, l.client_height);
            for (const PlacedControl* q : others) {
                // Ends are exclusive: a control on row 2 with height 1 ends at 3, so one starting
                // on row 3 does not meet it. Only pairs with a row in common go on to the column
                // check.
                if (p == q || p->row + p->height <= q->row || q->row + q->height <= p->row) {
                    continue;
                }
                EXPECT_TRUE(p->col + p->width <= q->col || q->col + q->width <= p->col)
                    << "controls " << def->controls[p->index].number << " and "
                    << def->controls[q->index].number << " overlap";
            }
            for (const PlacedControl* panel : panels) {
                // Only the control's first row decides, and its columns play no part: a control
                // standing beside a panel, in the same rows, would fail the checks below.
                const bool in_rows = p->row > panel->row && p->row < panel->row + panel->height;
                if (!in_rows) continue;
                // Strict on both sides to spare the border columns: a panel at column 2, 10 wide,
                // has its edges in columns 2 and 11, leaving 3 to 10 for the control.
                EXPECT_GT(p->col, panel->col);
                EXPECT_LT(p->col + p->width, panel->col + panel->width);
            }
        }
    }
}

TEST(TerminalLayout, FieldsOnOneLineOfTheDefinitionShareARowInItsOrder) {
    const WindowDef& def = DEFINITION_ATTENTE_EVENEMENT();
    const WindowLayout l = lay_out(def);
    // Finds a control by its number in the definition, through the index its placement carries. A
    // number not found throws, which fails the test, as there is no placement to refer to.
    auto at = [&](int number) -> const PlacedControl& {
        for (const PlacedControl& p : l.controls) {
            if (def.controls[p.index].number == number) return p;
        }
        throw std::runtime_error("no control");
    };
    // "Test toutes les [h] heure(s) [m] minute(s) [s] seconde(s)", then the countdown line.
    for (const auto& line :
         {std::vector<int>{1, 2, 3, 4, 5, 6, 7}, std::vector<int>{8, 16, 9, 17, 10, 18, 11},
          std::vector<int>{14, 15, 19, 20}, std::vector<int>{12, 13}}) {
        for (std::size_t k = 1; k < line.size(); ++k) {
            EXPECT_EQ(at(line[k]).row, at(line[0]).row) << line[k];
            EXPECT_GT(at(line[k]).col, at(line[k - 1]).col) << line[k];
        }
    }
}

// Starts from the definition's own texts and replaces those whose control number is in values. A
// number the definition lacks is passed over without an error, so a mistyped one shows only in the
// drawn result.
WindowView view_of(const WindowDef& def, std::string caption,
                   std::vector<std::pair<int, std::string>> values) {
    WindowView v;
    // What the window layer hands a screen: texts as shown, their filling blanks dropped.
    v.caption = screen_text(caption);
    v.focus = 1;
    // One entry per control, in the definition's order: the index found below in def.controls is
    // also the index in shown.
    for (const Control& c : def.controls) v.shown.push_back(c.text);
    for (auto& [number, text] : values) {
        for (std::size_t i = 0; i < def.controls.size(); ++i) {
            if (def.controls[i].number == number) v.shown[i] = screen_text(text);
        }
    }
    return v;
}

TEST(TerminalLayout, TheEventWindowShowsItsCaptionFieldsAndFocusedButton) {
    const WindowDef& def = DEFINITION_AFFICHE_EVENEMENT();
    const WindowLayout l = lay_out(def);
    Canvas canvas(80, 24);
    // The caption ends in the blanks of the long date; the text box shows the comment's start.
    const std::string caption =
        std::string("\xC9v\xE8nement(s) du lundi 3 mars 2025") + std::string(40, ' ');
    // Drawn at 0, 0 without place, so canvas rows are window rows: the title is on row 0 and the
    // bottom edge on row l.height - 1.
    draw_window(canvas, 0, 0, def, l,
                view_of(def, caption,
                        {{2, "R\xE9union de service" + std::string(102, ' ')},
                         {4, "Le 03/03/2025   "},
                         {6, "Unique   "}}));
    // rfind with position 0 can match only at the start of the row, so this is a prefix test.
    EXPECT_EQ(canvas.row_utf8(0).rfind("╔═ Évènement(s) du lundi 3 mars 2025 ══", 0), 0u)
        << canvas.row_utf8(0);

    EXPECT_TRUE(any_row_has(canvas, "│ Réunion de service "));
    EXPECT_TRUE(any_row_has(canvas, "Date de l'évènement :"));
    EXPECT_TRUE(any_row_has(canvas, "[ Le 03/03/2025 ]"));
    // Both buttons have 15 cells between their brackets. "Unique" leaves 9 blanks, 4 before and 5
    // after: the odd one goes to the right.
    EXPECT_TRUE(any_row_has(canvas, "[    Unique     ]"));
    EXPECT_TRUE(any_row_has(canvas, "<   OK   >"));  // focused
    // The corner is one cell but three bytes in UTF-8, hence the length of 3.
    EXPECT_EQ(canvas.row_utf8(l.height - 1).substr(0, 3), "╚");
}

TEST(TerminalLayout, ALongCommentScrollsAndALongCaptionIsCut) {
    const WindowDef& def = DEFINITION_AFFICHE_EVENEMENT();
    const WindowLayout l = lay_out(def);
    std::string comment;
    for (int i = 0; i < 12; ++i) comment += "mot" + std::to_string(i) + "-abc ";
    WindowView v = view_of(def, std::string(100, 'C'), {{2, comment}});
    Canvas first(80, 24);
    draw_window(first, 0, 0, def, l, v);
    EXPECT_TRUE(any_row_has(first, "│ mot0-abc"));
    EXPECT_TRUE(any_row_has(first, "›"));  // more to the right
    EXPECT_TRUE(any_row_has(first, "C…"));
    // Skips the 8 characters of "mot0-abc". The text then begins with the blank before "mot1",
    // which is the second of the two blanks expected after the mark.
    v.scroll = 8;
    Canvas scrolled(80, 24);
    draw_window(scrolled, 0, 0, def, l, v);
    EXPECT_TRUE(any_row_has(scrolled, "‹  mot1-abc"));
}

TEST(TerminalLayout, ThePopUpShowsTheFirstWrappedLineAndItsWarningInBoldRed) {
    const WindowDef& def = DEFINITION_TRES_IMPORTANT();
    const WindowLayout l = lay_out(def);
    Canvas canvas(80, 24);
    int row = 0, col = 0;
    ASSERT_TRUE(place(def, l, 80, 24, row, col));
    // Integer division puts an odd spare row below: a height of 15 leaves 9 rows, 4 above and 5
    // below.
    EXPECT_EQ(row, (24 - l.height) / 2);  // centred
    EXPECT_EQ(col, (80 - l.width) / 2);
    draw_window(canvas, row, col, def, l,
                view_of(def, "", {{1, "Anniversaire de Mamie : l'appeler avant midi sans faute"}}));
    EXPECT_TRUE(any_row_has(canvas, "Anniversaire de Mamie : l'appeler"));
    // The end of the text falls on a later wrapped line, which this window does not show.
    EXPECT_FALSE(any_row_has(canvas, "sans faute"));
    EXPECT_TRUE(any_row_has(canvas, "(Cliquer sur cet écran pour le refermer)"));
    // Stays false when the warning is not found at all, so that fails the test too.
    bool red = false;
    for (int r = 0; r < canvas.height(); ++r) {
        const auto text = canvas.row_utf8(r);
        const auto at = text.find("Très important");
        if (at == std::string::npos) continue;
        // The column of the "T": count the characters before it.
        int c = 0;
        // Bytes of the form 10xxxxxx continue a character and are not counted: "║ è" is 6 bytes
        // but 3 columns.
        for (std::size_t i = 0; i < at; ++i)
            c += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        red = canvas.at(r, c).attr == (kBold | kRed);
    }
    EXPECT_TRUE(red);
}

TEST(TerminalLayout, AScreenTooSmallSaysSoWithTheSizeNeeded) {
    const WindowDef& def = DEFINITION_AFFICHE_EVENEMENT();
    const WindowLayout l = lay_out(def);
    int row = 0, col = 0;
    // One cell short in a single direction is enough to refuse, first in width, then in height.
    EXPECT_FALSE(place(def, l, l.width - 1, 24, row, col));
    EXPECT_FALSE(place(def, l, 80, l.height - 1, row, col));
    Canvas canvas(30, 6);
    draw_too_small(canvas, l.width, l.height);
    std::string all;
    for (const auto& r : rows_of(canvas)) all += r + "\n";
    EXPECT_NE(all.find("Terminal trop petit"), std::string::npos) << all;
    // No-break spaces hold the size together when the message wraps. The rows are joined with line
    // breaks, so a size split over two rows would not be found.
    EXPECT_NE(all.find(std::to_string(l.width) + "\u00A0×\u00A0" + std::to_string(l.height)),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("30\u00A0×\u00A06"), std::string::npos) << all;
}

TEST(TerminalLayout, MessageBoxButtonsInOrderWithTheDefaultFocusedAndTheTextWrapped) {
    // The literal is split because a hex escape takes every hex digit after it: the "f" of
    // "finitive" would otherwise become part of \xE9.
    BoxView box{
        "Sortie d\xE9"
        "finitive du programme",
        "Etes-vous s\xFBr(e) de vouloir quitter Rappelette ?",
        Icon::Question,
        {{kYes, "&Oui"}, {kNo, "&Non"}},
        1};
    const BoxLayout l = lay_out_box(box, 80);
    Canvas canvas(80, 24);
    draw_box(canvas, 0, 0, box, l);
    EXPECT_TRUE(any_row_has(canvas, "┌─ Sortie définitive du programme ─"));
    EXPECT_TRUE(any_row_has(canvas, "(?)  Etes-vous sûr(e) de vouloir quitter Rappelette ?"));
    EXPECT_TRUE(any_row_has(canvas, "[ Oui ]  < Non >"));

    box.text = std::string(150, 'x') + "|fin";
    const BoxLayout narrow = lay_out_box(box, 40);
    EXPECT_LE(narrow.width, 40);
    // Stops the test here if lines are missing, as back() needs at least one. The 150 letters
    // alone take four lines or more at this width.
    ASSERT_GE(narrow.lines.size(), 3u);
    EXPECT_EQ(narrow.lines.back(), "fin");  // "|" starts a line
    // So does a line break, and two make a blank line, as on the desktops.
    box.text = "Un mensuel du 31.\n\nEnregistrer quand m\xEAme ?";
    const BoxLayout two = lay_out_box(box, 80);
    EXPECT_EQ(two.lines,
              (std::vector<std::string>{"Un mensuel du 31.", "", "Enregistrer quand m\xEAme ?"}));

    // So does the end of a line of a report of several lines, with or without its return.
    box.text = "premi\xE8re ligne\r\ndeuxi\xE8me\nfin";
    // The return and line feed count as one line end: no return stays in the text and no blank
    // line appears.
    EXPECT_EQ(lay_out_box(box, 80).lines,
              (std::vector<std::string>{"premi\xE8re ligne", "deuxi\xE8me", "fin"}));
}

// Only the changed cells go to the terminal: the span found must hold every one of them.
TEST(TerminalCanvas, ChangedColumnsSpanEveryDifferenceAndNothingWhenTheSame) {
    Canvas before(20, 3);
    before.text(1, 2, "Prochain 59");
    struct Case {
        const char* name;
        int col;
        const char* text;
        std::uint8_t attr;
        int first, last;  // -1: no change
    };
    // In "two apart" only columns 2 and 12 differ, yet the span runs from 2 to 12 and takes in the
    // nine equal cells between. "attribute only" writes the same letter in bold, which must count
    // as a change.
    for (const Case c : {Case{"same", 2, "Prochain 59", kPlain, -1, -1},
                         Case{"one digit", 12, "8", kPlain, 12, 12},
                         Case{"two apart", 2, "prochain 58", kPlain, 2, 12},
                         Case{"attribute only", 2, "P", kBold, 2, 2},
                         Case{"row edges", 0, "x                  y", kPlain, 0, 19}}) {
        SCOPED_TRACE(c.name);
        Canvas now(20, 3);
        // The same text as in before goes in first, so only what the case writes over it can
        // differ.
        now.text(1, 2, "Prochain 59");
        now.text(1, c.col, c.text, c.attr);
        int first = -1, last = -1;
        EXPECT_EQ(now.changed_columns(before, 1, first, last), c.first >= 0);
        if (c.first >= 0) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
        EXPECT_FALSE(now.changed_columns(before, 0, first, last));
    }
    // Against a canvas of another size (a resized terminal, the first drawing): the whole row.
    int first = -1, last = -1;
    // Row 2 is blank in before, but with no row of the same size to compare it with, all 20
    // columns count as changed.
    EXPECT_TRUE(before.changed_columns(Canvas(0, 0), 2, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 19);
    // A row without columns has nothing to send.
    EXPECT_FALSE(Canvas(0, 3).changed_columns(Canvas(0, 3), 1, first, last));
}

TEST(TerminalText, WrapKeepsTheTextsOwnBlanksAndCutsWordsLongerThanALine) {
    // "un deux" fills a width of 7 exactly and stays whole. An empty text still gives one line,
    // and blanks past the width at the end make no line of their own.
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"cl\xE9 invalide.  Voulez-vous", 40, {"cl\xE9 invalide.  Voulez-vous"}},
        {"un deux trois", 7, {"un deux", "trois"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"", 10, {""}},
        {"fin   ", 3, {"fin"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap(c.text, c.width), c.lines) << c.text;
}

TEST(TerminalText, StoredControlCharactersNeverReachTheTerminalAndOtherBytesConvertLosslessly) {
    Canvas canvas(8, 1);
    // Eight bytes for eight cells. Escape and 0x9D, which has no character in Windows-1252, become
    // the replacement character, 0x80 becomes the euro sign and the tab a blank; "[2J" is then
    // mere text.
    canvas.text(0, 0, std::string("\x1B[2J\x80\x9D\xE9\t", 8));
    EXPECT_EQ(canvas.row_utf8(0), "\uFFFD[2J€\uFFFDé ");
    struct Case {
        const char* caption;
        char letter;
    } cases[] = {{"&Oui", 'o'}, {"A&bandonner", 'b'}, {"OK", 0}, {"&&x", 0}, {"\xC9&t\xE9", 't'}};
    // The letter comes back in lower case, or 0 without a mark. A doubled "&" stands for the sign
    // itself, so the "x" after it is no mnemonic.
    for (const auto& c : cases) EXPECT_EQ(mnemonic(c.caption), c.letter) << c.caption;
}

}  // namespace
}  // namespace rt::ui::terminal
