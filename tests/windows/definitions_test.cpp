/*
 * Compares the three window definitions, field by field, with literal expected values, without
 * opening a window or running an event loop. Small helpers first reduce a definition's control
 * list to what can be compared at once: the focus order, the bound variables, or one control found
 * by its number. Each test then reads a definition through a const reference and shares no state
 * with the others, so they can run in any order.
 */
#include "windows/definitions.h"

#include <gtest/gtest.h>

#include "runtime/ui/window_rules.h"
#include "support/journal_fixture.h"

namespace rappelette {
namespace {

using rt::ui::WindowDef;
using testsupport::cp;

// Keeps the order of the control list, so moving a control there changes the result even when its
// number stays the same. Controls numbered zero or below are left out, even if they could take the
// focus.
std::vector<int> tab_order(const WindowDef& d) {
    std::vector<int> v;
    for (const auto& c : d.controls) {
        if (c.number > 0 && rt::ui::can_take_focus(c)) v.push_back(c.number);
    }
    return v;
}

// Joins number and declaration for each control bound to a variable: control 4 declared as
// STRING(15) gives "4:STRING(15)".
std::vector<std::string> declared(const WindowDef& d) {
    std::vector<std::string> v;
    for (const auto& c : d.controls) {
        if (c.binds_variable) v.push_back(std::to_string(c.number) + ":" + c.declared);
    }
    return v;
}

// The cast turns a negative index into a huge one, so at() throws instead of reading outside the
// list. The reference points into d, which must outlive it.
const rt::ui::Control& control(const WindowDef& d, int number) {
    return d.controls.at(static_cast<std::size_t>(rt::ui::index_of(d, number)));
}

TEST(Definitions, EachNamesItsProcedureAndLabel) {
    struct Case {
        const WindowDef& d;
        std::string_view procedure, label;
    };
    // The waiting window has a definition of its own, though its label is the event window's.
    for (const Case& c : {Case{DEFINITION_AFFICHE_EVENEMENT(), "AFFICHE_EVENEMENT", "AFFICHAGE"},
                          Case{DEFINITION_ATTENTE_EVENEMENT(), "ATTENTE_EVENEMENT", "AFFICHAGE"},
                          Case{DEFINITION_TRES_IMPORTANT(), "TRES_IMPORTANT", "WINDOW"}}) {
        EXPECT_EQ(c.d.procedure, c.procedure);
        EXPECT_EQ(c.d.label, c.label) << c.procedure;
    }
    // Compares addresses, not contents: the shared label must not lead to one shared object.
    EXPECT_NE(&DEFINITION_AFFICHE_EVENEMENT(), &DEFINITION_ATTENTE_EVENEMENT());
}

TEST(Definitions, TheEventWindow) {
    const WindowDef& d = DEFINITION_AFFICHE_EVENEMENT();
    EXPECT_EQ(d.caption, cp("Évènement du jour"));
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.width, 230);
    EXPECT_EQ(d.height, 110);
    EXPECT_EQ(d.font.face, "MS Sans Serif");
    EXPECT_EQ(d.font.points, 8);
    EXPECT_EQ(d.timer, 0);
    EXPECT_TRUE(d.alert_keys.empty());
    EXPECT_FALSE(d.maximise_button);
    EXPECT_FALSE(d.resizable);
    EXPECT_EQ(tab_order(d), (std::vector<int>{1, 4, 6}));
    // Order counts here: the native window test hands over its comment, date and type variables in
    // this same sequence.
    EXPECT_EQ(declared(d),
              (std::vector<std::string>{"2:STRING(120)", "4:STRING(15)", "6:STRING(9)"}));
    EXPECT_TRUE(control(d, 1).default_button);
    EXPECT_EQ(control(d, 1).text, "&OK");
    EXPECT_EQ(control(d, 1).tooltip,
              cp("Fermeture de la fenêtre et recherche du prochain évènement éventuel du jour"));
    EXPECT_FALSE(control(d, 2).wrap);
    EXPECT_TRUE(control(d, 2).hscroll);
    EXPECT_EQ(control(d, 3).text, cp("Date de l'évènement :"));
    EXPECT_EQ(control(d, 4).picture, "s15");
    EXPECT_EQ(control(d, 5).text, cp("Type d'évènement :"));
    EXPECT_EQ(control(d, 6).picture, "s9");
}

TEST(Definitions, TheWaitingWindow) {
    const WindowDef& d = DEFINITION_ATTENTE_EVENEMENT();
    EXPECT_EQ(d.caption, cp("Rappelette - En attente d'un évènement"));
    EXPECT_EQ(d.width, 226);
    EXPECT_EQ(d.height, 108);
    EXPECT_TRUE(d.opens_minimised);
    // In hundredths of a second, so one tick per second, the pace the countdown tests rely on.
    EXPECT_EQ(d.timer, 100);
    // 123 is F12, set on the window itself; 121, F10, belongs to control 12 below.
    EXPECT_EQ(d.alert_keys, std::vector<int>{123});
    EXPECT_NE(d.icon, DEFINITION_AFFICHE_EVENEMENT().icon);
    EXPECT_EQ(d.controls.size(), 20u);
    EXPECT_EQ(tab_order(d), (std::vector<int>{12, 13}));
    EXPECT_EQ(declared(d), (std::vector<std::string>{"2:BYTE", "4:BYTE", "6:BYTE", "15:LONG",
                                                     "16:BYTE", "17:BYTE", "18:BYTE", "20:LONG"}));
    EXPECT_EQ(control(d, 12).alert_keys, std::vector<int>{121});
    EXPECT_EQ(control(d, 12).text, "&Quitter Rappelette");
    EXPECT_EQ(control(d, 12).tooltip, cp("Fermeture définitive du programme Rappelette"));
    EXPECT_EQ(control(d, 13).tooltip, cp("Nouvel affichage des évènements du jour"));
    EXPECT_FALSE(control(d, 12).default_button);
    EXPECT_FALSE(control(d, 13).default_button);
    EXPECT_EQ(control(d, 14).text, cp("Dernier test à"));
    EXPECT_EQ(control(d, 15).picture, "T4");
    EXPECT_EQ(control(d, 15).align, rt::ui::Align::Right);
    EXPECT_EQ(control(d, 15).indent, 1);
    // Two places, blank for zero: 5 shows as " 5" and 0 as two spaces.
    EXPECT_EQ(control(d, 16).picture, "N2B");
}

TEST(Definitions, ThePopUp) {
    const WindowDef& d = DEFINITION_TRES_IMPORTANT();
    EXPECT_TRUE(d.centred);
    EXPECT_EQ(d.frame, rt::ui::Frame::None);
    EXPECT_FALSE(d.caption_bar);
    EXPECT_FALSE(d.system_menu);
    EXPECT_EQ(d.width, 204);
    EXPECT_EQ(d.height, 94);
    EXPECT_EQ(d.font.weight, 400);
    // With nothing to focus, the pop-up is answered by clicks, which arrive as alert keys.
    EXPECT_TRUE(tab_order(d).empty());
    // Must stop the test on failure, since the next lines index the list without a bounds check.
    ASSERT_EQ(d.controls.size(), 5u);
    EXPECT_EQ(d.controls[0].bevel_outer, 6);
    EXPECT_EQ(d.controls[1].bevel_outer, -2);
    EXPECT_EQ(d.controls[1].bevel_inner, 1);
    EXPECT_TRUE(control(d, 1).disabled);
    EXPECT_EQ(control(d, 2).text, cp("Très important ! Ne pas oublier !!!"));
    EXPECT_EQ(control(d, 2).font.points, 12);
    EXPECT_EQ(control(d, 2).font.weight, 700);
    EXPECT_EQ(control(d, 2).font.colour, 0xFF0000u);
    EXPECT_EQ(control(d, 3).text, cp("(Cliquer sur cet écran pour le refermer)"));
}

}  // namespace
}  // namespace rappelette
