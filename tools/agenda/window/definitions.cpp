/*
 * Builds the agenda's main window and its two dialogs as plain data: each public function fills a
 * WindowDef, pushes its Controls with fixed positions, sizes and texts, and returns it without
 * opening anything. make() sets what the controls have in common, and the small helpers after it
 * add what one kind of control needs. The numbers from definitions.h tell the controls apart; they
 * restart at 1 for each window, so a number has meaning only together with its window. Nothing is
 * shared between calls.
 */
#include "definitions.h"

namespace agenda::window {

namespace {

using rt::ui::Align;
using rt::ui::Control;
using rt::ui::ControlType;
using rt::ui::WindowDef;

// Fields not set here keep the defaults of Control. Entries and combos pass no text, since their
// content comes through a bound variable.
Control make(int number, ControlType type, int x, int y, int w, int h, const char* text = "") {
    Control c;
    c.number = number;
    c.type = type;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.text = text;
    return c;
}

// A label is left out of the tab order. Each one with an & letter is pushed directly before the
// field it names, the usual Windows order for a label's access key to reach its field; keep the
// two together.
Control prompt(int number, int x, int y, int w, const char* text) {
    Control c = make(number, ControlType::Prompt, x, y, w, 10, text);
    c.in_tab_order = false;
    return c;
}

// `picture` and `declared` must agree on the length, and with the matching constant in
// definitions.h: "s40", "STRING(40)" and kSearchLength go together.
Control entry(int number, int x, int y, int w, const char* picture, const char* declared) {
    Control c = make(number, ControlType::Entry, x, y, w, 12);
    c.picture = picture;
    c.declared = declared;
    c.binds_variable = true;
    c.border = true;
    return c;
}

// Starts from entry() so the field stays bound to a variable, then removes what would make it look
// or act editable: typing, border and tab stop.
Control shown(int number, int x, int y, int w, const char* picture, const char* declared) {
    Control c = entry(number, x, y, w, picture, declared);
    c.read_only = true;
    c.border = false;
    c.in_tab_order = false;
    return c;
}

// The bound variable is a LONG, not the chosen text, so the order of `choices` matters to the code
// that reads it.
Control combo(int number, int x, int y, int w, std::vector<std::string> choices) {
    Control c = make(number, ControlType::Combo, x, y, w, 12);
    c.choices = std::move(choices);
    c.declared = "LONG";
    c.binds_variable = true;
    return c;
}

// A dialog of the agenda window: centred, without a minimise button.
WindowDef dialog(const char* procedure, const char* caption, int width, int height) {
    WindowDef d;
    d.procedure = procedure;
    d.label = procedure;
    d.caption = caption;
    d.centred = true;
    // The position is left at the default because `centred` places the dialog.
    d.x = rt::ui::kDefault;
    d.y = rt::ui::kDefault;
    d.width = width;
    d.height = height;
    d.minimise_button = false;
    d.icon = "RAPPELETTE";
    return d;
}

}  // namespace

// The access letters, marked by &, are all different in this window, which is why "Annuler" uses
// its n and "Changer" its h: A and C are already taken. A new caption needs a free letter.
WindowDef agenda_window() {
    WindowDef d;
    d.procedure = "AGENDA";
    d.label = "AGENDA";
    d.caption = "Agenda de Rappelette";
    d.centred = true;
    d.x = rt::ui::kDefault;
    d.y = rt::ui::kDefault;
    d.width = 360;
    d.height = 272;
    d.icon = "RAPPELETTE";
    d.controls.push_back(prompt(kSearchPrompt, 6, 8, 40, "&Chercher :"));
    d.controls.push_back(entry(kSearch, 48, 6, 140, "s40", "STRING(40)"));
    d.controls.push_back(combo(kOrder, 254, 6, 100, {"Ordre de l'agenda", "Par date"}));
    Control list = make(kList, ControlType::List, 6, 24, 348, 152);
    // The column widths add up to 340, which fits in the list's 348.
    list.columns = {{"Date", 50, Align::Left},
                    {"R\xE9p\xE9tition", 140, Align::Left},
                    {"Texte", 150, Align::Left}};
    list.border = true;
    d.controls.push_back(list);
    d.controls.push_back(make(kAdd, ControlType::Button, 6, 182, 56, 14, "&Ajouter\x85"));
    d.controls.push_back(make(kModify, ControlType::Button, 66, 182, 56, 14, "&Modifier\x85"));
    d.controls.push_back(make(kDelete, ControlType::Button, 126, 182, 56, 14, "&Supprimer"));
    d.controls.push_back(
        make(kUndo, ControlType::Button, 186, 182, 130, 14, "A&nnuler le dernier changement"));
    d.controls.push_back(make(kClose, ControlType::Button, 298, 200, 56, 14, "&Fermer"));
    d.controls.push_back(shown(kStatus, 6, 258, 348, "s120", "STRING(120)"));
    d.controls.push_back(
        make(kUpcoming, ControlType::Button, 6, 200, 76, 14, "&Prochains jours\x85"));
    d.controls.push_back(
        make(kVerify, ControlType::Button, 86, 200, 76, 14, "&V\xE9rifier l'agenda\x85"));
    // make() binds no variable, so each check box gets its BYTE here.
    Control startup = make(kStartup, ControlType::Check, 6, 218, 200, 12,
                           "&Lancer Rappelette \xE0 l'ouverture de session");
    startup.declared = "BYTE";
    startup.binds_variable = true;
    d.controls.push_back(startup);
    // This row reads as one sentence around the number: the check ends at 184, "sur" starts at
    // 186, the entry at 202 and "jours" at 226. Moving one piece means moving those after it.
    Control look_back = make(kLookBack, ControlType::Check, 6, 231, 178, 12,
                             "&Rattraper les jours o\xF9 l'ordinateur est rest\xE9 \xE9teint");
    look_back.declared = "BYTE";
    look_back.binds_variable = true;
    d.controls.push_back(look_back);
    d.controls.push_back(prompt(kLookBackOver, 186, 233, 14, "sur"));
    d.controls.push_back(entry(kLookBackDays, 202, 231, 20, "s3", "STRING(3)"));
    d.controls.push_back(prompt(kLookBackUnit, 226, 233, 40, "jours"));
    // Fills the row at y 200 between the verify button, which ends at 162, and the close button,
    // which starts at 298.
    d.controls.push_back(make(kImport, ControlType::Button, 166, 200, 60, 14, "&Importer\x85"));
    d.controls.push_back(make(kExport, ControlType::Button, 230, 200, 60, 14, "&Exporter\x85"));
    d.controls.push_back(prompt(kIntervalPrompt, 6, 246, 62, "Re-v\xE9rification :"));
    // Read-only here; the interval is typed in the field of interval_dialog().
    d.controls.push_back(shown(kInterval, 70, 244, 224, "s60", "STRING(60)"));
    d.controls.push_back(
        make(kIntervalChange, ControlType::Button, 298, 243, 56, 14, "C&hanger\x85"));
    return d;
}

WindowDef event_dialog() {
    WindowDef d = dialog("EVENEMENT", "\xC9v\xE8nement", 300, 126);
    d.controls.push_back(prompt(kDatePrompt, 6, 8, 80, "&Date (JJ/MM/AAAA) :"));
    d.controls.push_back(entry(kDate, 90, 6, 50, "s10", "STRING(10)"));
    d.controls.push_back(prompt(kKindPrompt, 6, 26, 80, "&R\xE9p\xE9tition :"));
    // The second choice is split because a hex escape takes every hex digit that follows: written
    // whole, the final e would be read as part of \xE9.
    d.controls.push_back(combo(kKind, 90, 24, 90,
                               {"Une seule fois",
                                "Chaque ann\xE9"
                                "e",
                                "Chaque semaine", "Chaque mois"}));
    Control important =
        make(kImportant, ControlType::Check, 190, 24, 100, 12, "Tr\xE8s &important");
    important.declared = "BYTE";
    important.binds_variable = true;
    d.controls.push_back(important);
    d.controls.push_back(prompt(kTextPrompt, 6, 44, 80, "&Texte :"));
    d.controls.push_back(entry(kText, 90, 42, 204, "s120", "STRING(120)"));
    d.controls.push_back(shown(kRemaining, 90, 58, 204, "s40", "STRING(40)"));
    d.controls.push_back(prompt(kAdvancePrompt, 6, 78, 80, "&Pr\xE9venir :"));
    d.controls.push_back(entry(kAdvance, 90, 76, 20, "s3", "STRING(3)"));
    d.controls.push_back(
        prompt(kAdvanceUnit, 114, 78, 180, "jours avant (vide ou 0 : le jour m\xEAme seulement)"));
    Control ok = make(kOk, ControlType::Button, 180, 104, 54, 14, "&OK");
    // The default button is the one Enter presses.
    ok.default_button = true;
    d.controls.push_back(ok);
    d.controls.push_back(make(kCancel, ControlType::Button, 240, 104, 54, 14, "Annuler"));
    return d;
}

WindowDef interval_dialog() {
    WindowDef d = dialog("INTERVALLE", "Re-v\xE9rification", 210, 74);
    d.controls.push_back(prompt(kIntervalEntryPrompt, 6, 8, 64, "&Nouvel intervalle :"));
    d.controls.push_back(entry(kIntervalEntry, 74, 6, 130, "s20", "STRING(20)"));
    // The hint has no & letter, as it names no field of its own.
    Control hint = prompt(kIntervalHint, 6, 26, 198,
                          "Par exemple 1h30, 45m ou 2j ; 0 pour ne jamais re-v\xE9rifier.");
    d.controls.push_back(hint);
    Control ok = make(kIntervalOk, ControlType::Button, 90, 52, 54, 14, "&OK");
    ok.default_button = true;
    d.controls.push_back(ok);
    d.controls.push_back(make(kIntervalCancel, ControlType::Button, 150, 52, 54, 14, "Annuler"));
    return d;
}

}  // namespace agenda::window
