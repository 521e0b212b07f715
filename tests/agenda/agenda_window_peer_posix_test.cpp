// The agenda window while another program changes the agenda: the window runs in this process
// on the journal screen, and at a chosen moment of its script (a box about to be shown) the real
// editor, a second process, changes the agenda. The window must show the new state and never
// write over it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>

#include "calendar/reglages.h"
#include "editor_fixture.h"
#include "runtime/journal_runtime.h"
#include "runtime/runtime.h"
#include "support/journal_json.h"
#include "support/process.h"
#include "window/agenda_window.h"

namespace agenda {
namespace {

using namespace std::chrono_literals;
using rt::ui::WindowLayer;

// The journal's window layer, with one thing more: `before_box` runs before each message box,
// with the box's text (Windows-1252), so that a test acts at that very moment of the script.
class BoxHook final : public WindowLayer {
public:
    BoxHook(std::unique_ptr<WindowLayer> inner, std::function<void(std::string_view)> before_box)
        : in_(std::move(inner)), before_box_(std::move(before_box)) {}
    void init() override { in_->init(); }
    void set_picture_formatter(rt::ui::PictureFormatter f) override {
        in_->set_picture_formatter(std::move(f));
    }
    void set_button_captions(std::vector<std::string> c) override {
        in_->set_button_captions(std::move(c));
    }
    rt::ui::WindowId create(const rt::ui::WindowDef& d, std::vector<rt::ui::Variable> v) override {
        return in_->create(d, std::move(v));
    }
    void open(rt::ui::WindowId w) override { in_->open(w); }
    void close(rt::ui::WindowId w) override { in_->close(w); }
    void release(rt::ui::WindowId w) override { in_->release(w); }
    bool next_event(rt::ui::WindowId w) override { return in_->next_event(w); }
    int event() const override { return in_->event(); }
    int control() const override { return in_->control(); }
    int key_code() const override { return in_->key_code(); }
    void set_key_code(int c) override { in_->set_key_code(c); }
    void select(rt::ui::WindowId w, int c) override { in_->select(w, c); }
    void redisplay(rt::ui::WindowId w, int c) override { in_->redisplay(w, c); }
    void post(rt::ui::WindowId w, int e) override { in_->post(w, e); }
    void beep() override { in_->beep(); }
    void set_caption(rt::ui::WindowId w, std::string_view c) override { in_->set_caption(w, c); }
    void set_timer(rt::ui::WindowId w, int h) override { in_->set_timer(w, h); }
    void add_alert_key(rt::ui::WindowId w, int k) override { in_->add_alert_key(w, k); }
    int focus(rt::ui::WindowId w) const override { return in_->focus(w); }
    void set_rows(rt::ui::WindowId w, int l, const rt::ui::RowSource* r) override {
        in_->set_rows(w, l, r);
    }
    void rows_changed(rt::ui::WindowId w, int l) override { in_->rows_changed(w, l); }
    void set_selection(rt::ui::WindowId w, int l, int r) override { in_->set_selection(w, l, r); }
    int selection(rt::ui::WindowId w, int l) const override { return in_->selection(w, l); }
    int remaining(rt::ui::WindowId w, int e) const override { return in_->remaining(w, e); }
    std::optional<std::filesystem::path> choose_file(const rt::ui::FileRequest& r) override {
        return in_->choose_file(r);
    }
    int message_box(std::string_view text, std::string_view caption, rt::ui::Icon icon, int buttons,
                    int default_button, int style) override {
        before_box_(text);
        return in_->message_box(text, caption, icon, buttons, default_button, style);
    }

protected:
    void show_halt_box(std::string_view) override {}

private:
    std::unique_ptr<WindowLayer> in_;
    std::function<void(std::string_view)> before_box_;
};

class WindowBesideAnotherProgram : public EditorTest {
protected:
    // The real editor on this agenda, as another program would run it.
    testsupport::Finished other_program(std::vector<std::string> args) {
        args.insert(args.begin(), {testsupport::built_program("src/rappelette-agenda").string(),
                                   "--dossier", dir_.path().string()});
        testsupport::ChildOptions o;
        o.working_dir = dir_.path();
        o.out = dir_ / "other.out";
        o.err = dir_ / "other.err";
        testsupport::ChildProcess c(args, o);
        return c.finish(60s);
    }
    // Runs the window on `script`; `args` are run by the other program just before the first box
    // whose text holds `when` (Windows-1252) is shown. The journal's lines.
    std::vector<testsupport::Entry> window(const std::vector<std::string>& script,
                                           const std::string& when,
                                           const std::vector<std::string>& args) {
        std::ostringstream journal;
        auto runtime =
            rt::make_journal_runtime(dir_.path(), script, journal, {2025, 2, 5, 10, 0, 0, 0});
        bool done = false;
        runtime->ui = std::make_unique<BoxHook>(std::move(runtime->ui), [&](std::string_view text) {
            if (done || text.find(when) == std::string_view::npos) return;
            done = true;
            other_ = other_program(args);
        });
        auto before = rt::uninstall();
        rt::install(std::move(runtime));
        rt::runtime().ui->init();
        rappelette::APPLIQUER_REGLAGES();
        CommandLine line;
        std::ostringstream out, err;
        Messages msg(err);
        const Context c{line, dir_.path(), out, msg, {2025, 2, 5, 10, 0, 0, 0}, kPattern};
        window::run_agenda_window(c);
        rt::uninstall();
        if (before) rt::install(std::move(before));
        EXPECT_TRUE(done) << "no box held « " << when << " »";
        return testsupport::parse_journal(journal.str());
    }
    testsupport::Finished other_;
};

// The rows the list showed last, each as its text column.
std::vector<std::string> last_rows(const std::vector<testsupport::Entry>& journal) {
    std::vector<std::string> texts;
    for (const auto& e : journal) {
        if (e.type() != "list") continue;
        texts.clear();
        for (const auto& row : e.v.members.at("shown").items) {
            std::string t = row.items.at(2).text;
            t.erase(t.find_last_not_of(' ') + 1);
            texts.push_back(t);
        }
    }
    return texts;
}

std::vector<std::string> boxes_of(const std::vector<testsupport::Entry>& journal) {
    std::vector<std::string> boxes;
    for (const auto& e : journal) {
        if (e.type() == "box") boxes.push_back(ordinary_spaces(e.str("text")));
    }
    return boxes;
}

TEST_F(WindowBesideAnotherProgram, ItsChangesAreShownAndNeverWrittenOver) {
    struct Case {
        const char* what;
        std::vector<std::string> script;
        std::string when;                 // the box before which the other program acts
        std::vector<std::string> other;   // what it does
        std::string said;                 // in the window's last box ("" : none expected)
        std::vector<std::string> rows;    // the list at the end
        std::vector<std::string> agenda;  // the texts `lister` shows at the end
    };
    const std::vector<Case> cases = {
        {"a deletion confirmed after the other program deleted the event first",
         {"ligne 1", "Supprimer", "Oui", "OK", "Fermer"},
         "Supprimer l'",
         {"supprimer", "1"},
         "évènement n° 1 : un autre programme a changé l'agenda",
         {"Second"},
         {"Second"}},
        {"a deletion confirmed after the other program changed the event",
         {"ligne 1", "Supprimer", "Oui", "OK", "Fermer"},
         "Supprimer l'",
         {"modifier", "1", "--texte", "Premier, déplacé"},
         "rien n'a été supprimé",
         {"Premier, déplacé", "Second"},
         {"Premier, déplacé", "Second"}},
        {"a deletion asked after the other program added an event: the list first",
         {"Prochains jours…", "OK", "ligne 1", "Supprimer", "Fermer"},
         "",
         {"ajouter", "01/03/2025", "u", "Troisième"},
         "",
         {"Premier", "Second", "Troisième"},
         {"Premier", "Second", "Troisième"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file("EPHEMERI.rpl"));
        ASSERT_EQ(editor({"ajouter", "--double", "01/01/2025", "u", "Premier"}).code, 0);
        ASSERT_EQ(editor({"ajouter", "--double", "02/01/2025", "u", "Second"}).code, 0);
        const auto journal = window(c.script, c.when, c.other);
        ASSERT_EQ(other_.code, 0) << c.what << other_.err;
        const auto boxes = boxes_of(journal);
        if (!c.said.empty()) {
            ASSERT_FALSE(boxes.empty()) << c.what;
            EXPECT_TRUE(contains(boxes.back(), c.said)) << c.what << "\n" << boxes.back();
        }
        EXPECT_EQ(last_rows(journal), c.rows) << c.what;
        const std::string listed = editor({"lister"}).out;
        for (const auto& text : c.agenda) EXPECT_TRUE(contains(listed, text)) << c.what << listed;
        EXPECT_EQ(lines_of(listed).size(), c.agenda.size() + 1) << c.what << listed;
    }
}

}  // namespace
}  // namespace agenda
