// Shows the test window of every control (tests/support/control_window.h) over 5 000 rows:
// OK asks for a file to save, then says what was chosen and entered; Annuler or the close box
// ends. For looking at each screen's drawing by eye.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/screens.h"
#include "support/control_window.h"

int main() {
    std::vector<std::string> notes;
    const char* asked = std::getenv("RAPPELETTE_FENETRES");
    auto ui = rt::open_screen(asked != nullptr ? asked : "", notes);
    for (const auto& n : notes) std::fprintf(stderr, "%s\n", n.c_str());
    if (!ui) {
        std::fprintf(stderr, "no screen here\n");
        return 1;
    }
    ui->init();
    ui->set_button_captions({"OK", "&Oui", "&Non", "A&bandonner", "&R\xE9" "essayer", "&Ignorer",
                             "Annuler", "Aid&e"});
    testsupport::ControlValues values;
    testsupport::CountingRows rows(5000);
    const rt::ui::WindowId w = ui->create(testsupport::control_window(), values.variables());
    ui->set_rows(w, 1, &rows);
    ui->set_selection(w, 1, 2);
    ui->open(w);
    while (ui->next_event(w)) {
        if (ui->event() != rt::ui::kAccepted) continue;
        if (ui->control() == 7) ui->post(w, rt::ui::kCloseWindow);
        if (ui->control() != 6) continue;
        rt::ui::FileRequest r;
        r.mode = rt::ui::FileRequest::Mode::Save;
        r.title = "Exporter l'agenda";
        r.filters = {{"Agenda CSV (*.csv)", "*.csv"}, {"Tous les fichiers (*.*)", "*.*"}};
        r.name = "agenda.csv";
        const auto chosen = ui->choose_file(r);
        const std::u8string path = chosen ? chosen->u8string() : std::u8string(u8"(rien)");
        const std::string text = "Choisi : " + std::string(path.begin(), path.end()) +
                                 "|Texte : " + values.entered() + "|Ligne : " +
                                 std::to_string(ui->selection(w, 1) + 1);
        ui->message_box(text, "Essai", rt::ui::Icon::None, rt::ui::kOk, rt::ui::kOk, 0);
    }
    ui->release(w);
    return 0;
}
