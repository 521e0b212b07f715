// The new controls as the terminal lays them out and draws them, on a canvas.

#include <gtest/gtest.h>

#include "runtime/ui/terminal/layout.h"
#include "support/control_window.h"

namespace rt::ui::terminal {
namespace {

struct Drawn {
    WindowLayout layout;
    Canvas canvas{80, 24};
    int row = 0, col = 0;
};

// The test window on an 80 x 24 terminal, its list showing rows `top`.. with `selected`.
Drawn draw(int focus, int top, int selected, bool checked, const std::string& text, int cursor) {
    Drawn d;
    const WindowDef def = testsupport::control_window();
    d.layout = lay_out(def);
    EXPECT_TRUE(place(def, d.layout, 80, 24, d.row, d.col));
    WindowView view;
    view.caption = def.caption;
    view.focus = focus;
    testsupport::CountingRows rows(50);
    view.controls.resize(def.controls.size());
    for (std::size_t i = 0; i < def.controls.size(); ++i)
        view.shown.push_back(def.controls[i].text);
    ControlView& list = view.controls[0];
    list.count = 50;
    list.top = top;
    list.selected = selected;
    for (const PlacedControl& p : d.layout.controls) {
        if (p.index != 0) continue;
        for (int r = top; r < top + list_rows(p); ++r) {
            list.rows.push_back({rows.cell(static_cast<std::size_t>(r), 0),
                                 rows.cell(static_cast<std::size_t>(r), 1),
                                 rows.cell(static_cast<std::size_t>(r), 2)});
        }
    }
    view.shown[2] = text;
    view.controls[2].cursor = cursor;
    view.shown[3] =
        "Chaque ann\xE9"
        "e";
    view.controls[4].checked = checked;
    draw_window(d.canvas, d.row, d.col, def, d.layout, view);
    return d;
}

std::string row(const Drawn& d, int r) { return d.canvas.row_utf8(d.row + 1 + r); }

TEST(TerminalControls, TheListShowsItsTitlesItsPageAndWhereItStands) {
    const Drawn d = draw(1, 3, 4, false, "", 0);
    const PlacedControl& list = d.layout.controls[0];
    EXPECT_EQ(list_rows(list), list.height - 3);
    EXPECT_NE(row(d, list.row + 1).find("Date"), std::string::npos) << row(d, list.row + 1);
    EXPECT_NE(row(d, list.row + 1).find("Récurrence"), std::string::npos);
    // Row 4 (from 0) is the second shown, in reverse video as the list has the focus.
    const std::string second = row(d, list.row + 3);
    EXPECT_NE(second.find("Évènement 5"), std::string::npos) << second;
    const int x = d.col + 1 + list.col + 1;
    EXPECT_EQ(d.canvas.at(d.row + 1 + list.row + 3, x).attr & kReverse, kReverse);
    EXPECT_EQ(d.canvas.at(d.row + 1 + list.row + 2, x).attr & kReverse, 0);
    // Rows above and below the page are marked; the selection's place out of the count.
    EXPECT_NE(row(d, list.row + 2).find("▲"), std::string::npos);
    EXPECT_NE(row(d, list.row + list.height - 2).find("▼"), std::string::npos);
    EXPECT_NE(row(d, list.row + list.height - 1).find(" 5/50 "), std::string::npos);
}

TEST(TerminalControls, ComboCheckBoxAndEntryWithItsCursor) {
    const Drawn d = draw(3, 0, -1, true, "abc", 2);
    const PlacedControl& entry = d.layout.controls[2];
    const PlacedControl& combo = d.layout.controls[3];
    const PlacedControl& check = d.layout.controls[4];
    EXPECT_NE(row(d, combo.row).find("[Chaque année"), std::string::npos) << row(d, combo.row);
    EXPECT_NE(row(d, combo.row).find("▾]"), std::string::npos);
    EXPECT_NE(row(d, check.row).find("[x] Très important"), std::string::npos) << row(d, check.row);
    EXPECT_NE(row(d, entry.row).find("[abc"), std::string::npos) << row(d, entry.row);
    // The cursor on the third character: underlined, not in reverse like the rest.
    const int r = d.row + 1 + entry.row, x = d.col + 1 + entry.col + 1;
    EXPECT_EQ(d.canvas.at(r, x + 2).attr, kUnderline);
    EXPECT_EQ(d.canvas.at(r, x + 1).attr & kReverse, kReverse);
    // No two controls share a cell.
    for (std::size_t a = 0; a < d.layout.controls.size(); ++a) {
        for (std::size_t b = a + 1; b < d.layout.controls.size(); ++b) {
            const PlacedControl& p = d.layout.controls[a];
            const PlacedControl& q = d.layout.controls[b];
            const bool apart = p.row + p.height <= q.row || q.row + q.height <= p.row ||
                               p.col + p.width <= q.col || q.col + q.width <= p.col;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
}

TEST(TerminalControls, AnEmptyListSaysSo) {
    Drawn d;
    const WindowDef def = testsupport::control_window();
    d.layout = lay_out(def);
    ASSERT_TRUE(place(def, d.layout, 80, 24, d.row, d.col));
    WindowView view;
    view.focus = 1;
    view.controls.resize(def.controls.size());
    draw_window(d.canvas, d.row, d.col, def, d.layout, view);
    EXPECT_NE(row(d, d.layout.controls[0].row + 2).find("(vide)"), std::string::npos);
}

TEST(TerminalControls, ThePathPromptShowsTitleFiltersFolderAndTheTypedPath) {
    Canvas canvas(80, 24);
    PathPrompt p;
    p.title = "Exporter l'agenda";
    p.filters = {"Agenda CSV (*.csv)"};
    p.folder = "/home/marie";
    p.text = "agenda.csv";
    p.cursor = 6;
    draw_path_prompt(canvas, p, 80);
    std::string all;
    for (int r = 0; r < 24; ++r) all += canvas.row_utf8(r) + "\n";
    EXPECT_NE(all.find(" Exporter l'agenda "), std::string::npos) << all;
    EXPECT_NE(all.find("Dossier : /home/marie"), std::string::npos) << all;
    EXPECT_NE(all.find("Types : Agenda CSV (*.csv)"), std::string::npos) << all;
    EXPECT_NE(all.find("agenda.csv"), std::string::npos) << all;
    EXPECT_NE(all.find("Échap : annuler"), std::string::npos) << all;

    // Types too many for a line go on the next, none cut off.
    Canvas narrow(60, 24);
    p.filters = {"Agenda CSV ou iCalendar (*.csv;*.ics)", "Tous les fichiers (*.*)"};
    draw_path_prompt(narrow, p, 60);
    all.clear();
    for (int r = 0; r < 24; ++r) all += narrow.row_utf8(r) + "\n";
    EXPECT_NE(all.find("Types : Agenda CSV ou iCalendar (*.csv;*.ics),"), std::string::npos) << all;
    EXPECT_NE(all.find("Tous les fichiers (*.*)"), std::string::npos) << all;
    EXPECT_NE(all.find("agenda.csv"), std::string::npos) << all;
}

// Entries whose picture is longer than their place: one the user edits keeps its width and
// scrolls; a read-only line without a border shows its text alone and never widens the window
// past its definition, however long its picture.
TEST(TerminalControls, EntriesKeepTheirPlaceAndALongCellEndsWithAnEllipsis) {
    WindowDef def = testsupport::control_window();
    const WindowLayout before = lay_out(def);
    def.controls[2].declared = "STRING(120)";
    def.controls[2].picture = "s120";
    Control status;
    status.number = 8;
    status.type = ControlType::Entry;
    status.x = 6;
    status.y = 156;
    status.width = 120;
    status.height = 10;
    status.picture = "s120";
    status.declared = "STRING(120)";
    status.binds_variable = true;
    status.read_only = true;
    def.controls.push_back(status);
    Drawn d;
    d.layout = lay_out(def);
    EXPECT_EQ(d.layout.width, before.width);
    EXPECT_EQ(d.layout.controls[2].width, 20);  // 80 dialog units, brackets included
    const PlacedControl& line = d.layout.controls.back();
    EXPECT_EQ(line.col, 2);
    EXPECT_LE(line.col + line.width, d.layout.client_width - 1);
    ASSERT_TRUE(place(def, d.layout, 80, 24, d.row, d.col));
    WindowView view;
    view.controls.resize(def.controls.size());
    for (const Control& c : def.controls) view.shown.push_back(c.text);
    view.shown.back() = "6 \xE9v\xE8nements affich\xE9s";
    ControlView& list = view.controls[0];
    list.count = 1;
    list.rows.push_back({"02/05/1950",
                         "Chaque ann\xE9"
                         "e",
                         std::string(200, 'x')});
    draw_window(d.canvas, d.row, d.col, def, d.layout, view);
    const std::string status_row = row(d, line.row);
    EXPECT_NE(status_row.find("║  6 évènements affichés "), std::string::npos) << status_row;
    EXPECT_EQ(status_row.find('['), std::string::npos) << status_row;
    const std::string first = row(d, d.layout.controls[0].row + 2);
    EXPECT_NE(first.find("xxx…│"), std::string::npos) << first;
}

// A window with a list on a terminal smaller than it: the list gives up rows and columns, what
// stands below it moves up and what stands right of it moves left, and no two controls meet.
TEST(TerminalControls, AListGivesUpRowsAndColumnsForASmallTerminal) {
    const WindowDef def = testsupport::control_window();
    const WindowLayout natural = lay_out(def);
    struct Case {
        int width, height;
        bool fits;
    } cases[] = {
        {natural.width, natural.height, true},  // room enough: as it is
        {natural.width - 10, natural.height - 5, true},
        {natural.width, 12, false},   // a list keeps a few rows
        {20, natural.height, false},  // and a few columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const WindowLayout l = fit_to_screen(def, natural, c.width, c.height);
        int row = 0, col = 0;
        EXPECT_EQ(place(def, l, c.width, c.height, row, col), c.fits);
        if (c.width >= natural.width && c.height >= natural.height) {
            EXPECT_EQ(l.width, natural.width);
            EXPECT_EQ(l.height, natural.height);
        }
        if (!c.fits) continue;
        for (std::size_t a = 0; a < l.controls.size(); ++a) {
            const PlacedControl& p = l.controls[a];
            EXPECT_LE(p.col + p.width, l.client_width) << a;
            EXPECT_LE(p.row + p.height, l.client_height) << a;
            for (std::size_t b = a + 1; b < l.controls.size(); ++b) {
                const PlacedControl& q = l.controls[b];
                const bool apart = p.row + p.height <= q.row || q.row + q.height <= p.row ||
                                   p.col + p.width <= q.col || q.col + q.width <= p.col;
                EXPECT_TRUE(apart) << a << " and " << b;
            }
        }
    }
    // Smaller: the list shows fewer rows, and the buttons under it are still under it.
    const WindowLayout small = fit_to_screen(def, natural, natural.width - 10, natural.height - 5);
    EXPECT_EQ(list_rows(small.controls[0]), list_rows(natural.controls[0]) - 5);
    EXPECT_LT(small.controls[0].width, natural.controls[0].width);
    EXPECT_EQ(small.controls[0].col + small.controls[0].width, small.client_width - 1);
    EXPECT_EQ(small.controls[5].row, natural.controls[5].row - 5);
}

}  // namespace
}  // namespace rt::ui::terminal
