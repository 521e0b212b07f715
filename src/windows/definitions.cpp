/*
 * Builds each window's layout as plain data: helpers fill in the common kinds of control, a
 * builder puts them into a WindowDef, and an accessor keeps the result and hands out a reference.
 * CREER_FENETRE is given the variables for the controls with binds_variable set, in order, so
 * adding, removing or moving such a control means changing the caller's list too. Control numbers
 * matter as well: BRANCHES_STANDARD selects control 1 when a window opens.
 */
#include "windows/definitions.h"

// Texts are Windows-1252 bytes; an escape is split from a following letter that is also a hex
// digit ("d\xE9" "finitive").

namespace rappelette {

namespace {

using rt::ui::Align;
using rt::ui::Control;
using rt::ui::ControlType;
using rt::ui::Font;
using rt::ui::Frame;
using rt::ui::kDefault;
using rt::ui::WindowDef;

// Windows virtual-key codes, which run on from 112 for F1: F10 is 112 + 9 = 121 and F12 is 112 +
// 11 = 123.
constexpr int kKeyF10 = 121;
constexpr int kKeyF12 = 123;

// Width and height keep the defaults of Control; a caller that needs a size, as the panels do,
// sets it on the returned copy. Kept out of the tab order because it takes no input.
Control label(int number, ControlType type, int x, int y, const char* text) {
    Control c;
    c.number = number;
    c.type = type;
    c.x = x;
    c.y = y;
    c.text = text;
    c.in_tab_order = false;
    return c;
}

// A read-only field that shows a display variable.
Control field(int number, int x, int y, int w, int h, const char* picture, const char* declared,
              Align align) {
    Control c;
    c.number = number;
    c.type = ControlType::Entry;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.picture = picture;
    c.declared = declared;
    c.binds_variable = true;
    c.read_only = true;
    c.border = true;
    c.align = align;
    return c;
}

Control button(int number, int x, int y, int w, int h, const char* text, const char* tooltip) {
    Control c;
    c.number = number;
    c.type = ControlType::Button;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.text = text;
    c.tooltip = tooltip;
    return c;
}

// Three variables are bound, in the order of controls 2, 4 and 6: comment, date, type. The rows
// share a right edge, 10 + 210 = 160 + 60 = 220, which leaves 10 of the 230 width.
WindowDef affiche_evenement() {
    WindowDef d;
    d.procedure = "AFFICHE_EVENEMENT";
    d.label = "AFFICHAGE";
    d.caption = "\xC9v\xE8nement du jour";
    d.x = 0;
    d.y = 0;
    d.width = 230;
    d.height = 110;
    d.frame = Frame::Double;
    d.icon = "RAPPELETTE";

    Control ok = button(1, 95, 86, 40, 14, "&OK",
                        "Fermeture de la fen\xEAtre et recherche du prochain \xE9v\xE8nement "
                        "\xE9ventuel du jour");
    ok.default_button = true;
    d.controls.push_back(ok);

    Control comment;
    comment.number = 2;
    comment.type = ControlType::TextBox;
    comment.x = 10;
    comment.y = 10;
    comment.width = 210;
    comment.height = 22;
    comment.binds_variable = true;
    comment.declared = "STRING(120)";
    comment.border = true;
    comment.read_only = true;
    // The text can reach 120 characters and is not wrapped, so the rest of a long one is reached
    // by scrolling sideways.
    comment.hscroll = true;
    comment.wrap = false;
    comment.in_tab_order = false;
    d.controls.push_back(comment);

    d.controls.push_back(label(3, ControlType::Prompt, 10, 44, "Date de l'\xE9v\xE8nement :"));
    d.controls.push_back(field(4, 160, 42, 60, 12, "s15", "STRING(15)", Align::Centre));
    d.controls.push_back(label(5, ControlType::Prompt, 10, 66, "Type d'\xE9v\xE8nement :"));
    d.controls.push_back(field(6, 160, 64, 60, 12, "s9", "STRING(9)", Align::Centre));
    return d;
}

// Eight variables are bound, in the order of controls 2, 4, 6, 15, 16, 17, 18 and 20: the test
// interval, the time of the last test, the time left before the next one, then the current time.
WindowDef attente_evenement() {
    WindowDef d;
    d.procedure = "ATTENTE_EVENEMENT";
    d.label = "AFFICHAGE";
    d.caption = "Rappelette - En attente d'un \xE9v\xE8nement";
    d.x = 0;
    d.y = 0;
    d.width = 226;
    d.height = 108;
    d.frame = Frame::Double;
    d.icon = "RAPPELETTE_ATTENTE";
    d.opens_minimised = true;
    d.timer = 100;
    // F12 is attached to the window as a whole, F10 further down to the quit button alone.
    d.alert_keys = {kKeyF12};

    auto number_field = [](int n, int x, int y) {
        Control c = field(n, x, y, 12, 12, "N2B", "BYTE", Align::Centre);
        c.in_tab_order = false;
        return c;
    };
    auto time_field = [](int n, int x, int y) {
        Control c = field(n, x, y, 34, 12, "T4", "LONG", Align::Right);
        c.indent = 1;
        c.in_tab_order = false;
        return c;
    };
    const auto P = ControlType::Prompt;
    const auto S = ControlType::String;
    d.controls.push_back(label(1, P, 10, 13, "Test toutes les"));
    d.controls.push_back(number_field(2, 72, 12));
    d.controls.push_back(label(3, P, 88, 13, "heure(s)"));
    d.controls.push_back(number_field(4, 118, 12));
    d.controls.push_back(label(5, P, 133, 13, "minute(s)"));
    d.controls.push_back(number_field(6, 164, 12));
    d.controls.push_back(label(7, S, 180, 13, "seconde(s)"));
    d.controls.push_back(label(8, S, 10, 61, "Prochain test dans"));
    d.controls.push_back(label(9, P, 88, 61, "heure(s)"));
    d.controls.push_back(label(10, P, 133, 61, "minute(s)"));
    d.controls.push_back(label(11, P, 180, 61, "seconde(s)"));
    Control quit = button(12, 10, 86, 75, 14, "&Quitter Rappelette",
                          "Fermeture d\xE9"
                          "finitive du programme Rappelette");
    quit.alert_keys = {kKeyF10};
    d.controls.push_back(quit);
    d.controls.push_back(button(13, 141, 86, 75, 14, "&Relancer Rappelette",
                                "Nouvel affichage des \xE9v\xE8nements du jour"));
    d.controls.push_back(label(14, P, 10, 37, "Dernier test \xE0"));
    d.controls.push_back(time_field(15, 61, 36));
    // Same x positions as controls 2, 4 and 6, 46 apart, so the time left lines up under the
    // interval, hours below hours.
    d.controls.push_back(number_field(16, 72, 60));
    d.controls.push_back(number_field(17, 118, 60));
    d.controls.push_back(number_field(18, 164, 60));
    d.controls.push_back(label(19, P, 102, 37, "Heure actuelle"));
    d.controls.push_back(time_field(20, 153, 36));
    return d;
}

WindowDef tres_important() {
    WindowDef d;
    d.procedure = "TRES_IMPORTANT";
    d.label = "WINDOW";
    d.caption = "";
    d.centred = true;
    d.x = kDefault;
    d.y = kDefault;
    d.width = 204;
    d.height = 94;
    d.frame = Frame::None;
    d.caption_bar = false;
    d.system_menu = false;
    d.minimise_button = false;
    d.maximise_button = false;
    d.font = Font{"MS Sans Serif", 8, 400, Font::kNoColour};

    // Both panels carry number 0, so a number cannot tell them apart; distinct numbers start at 1
    // with the text box.
    Control outer = label(0, ControlType::Panel, 0, 0, "");
    outer.width = 204;
    outer.height = 95;
    outer.bevel_outer = 6;
    outer.bevel_inner = 0;
    d.controls.push_back(outer);

    Control inner = label(0, ControlType::Panel, 7, 6, "");
    inner.width = 191;
    inner.height = 83;
    inner.bevel_outer = -2;
    inner.bevel_inner = 1;
    d.controls.push_back(inner);

    Control comment;
    comment.number = 1;
    comment.type = ControlType::TextBox;
    comment.x = 13;
    comment.y = 19;
    comment.width = 177;
    comment.height = 12;
    comment.binds_variable = true;
    comment.declared = "STRING(120)";
    comment.border = true;
    // The text box only displays; the clicks that close this window are alert keys that
    // TRES_IMPORTANT adds to the window itself.
    comment.disabled = true;
    comment.align = Align::Centre;
    comment.wrap = true;
    d.controls.push_back(comment);

    Control warning =
        label(2, ControlType::String, 13, 40, "Tr\xE8s important ! Ne pas oublier !!!");
    warning.font = Font{"", 12, 700, 0xFF0000};
    d.controls.push_back(warning);
    d.controls.push_back(label(3, ControlType::String, 43, 58,
                               "(Cliquer sur cet \xE9"
                               "cran pour le refermer)"));
    return d;
}

}  // namespace

// Built on the first call and kept for the rest of the run; C++ makes the initialisation of a
// local static thread-safe. Later calls return the same object, const because its users share it.
const WindowDef& DEFINITION_AFFICHE_EVENEMENT() {
    static const WindowDef d = affiche_evenement();
    return d;
}

const WindowDef& DEFINITION_ATTENTE_EVENEMENT() {
    static const WindowDef d = attente_evenement();
    return d;
}

const WindowDef& DEFINITION_TRES_IMPORTANT() {
    static const WindowDef d = tres_important();
    return d;
}

}  // namespace rappelette
