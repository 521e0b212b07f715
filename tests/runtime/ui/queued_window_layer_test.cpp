#include "runtime/ui/queued_window_layer.h"

#include <gtest/gtest.h>

#include "support/control_window.h"

namespace rt::ui {
namespace {

// The core with no screen at all: a clock the test moves, no input of its own. What it queues is
// read straight from the window's state.
class CoreOnly final : public QueuedWindowLayer {
public:
    long long clock = 0;

    int message_box(std::string_view, std::string_view, Icon, int, int, int) override {
        return kOk;
    }
    WindowState& state(WindowId w) { return *find(w); }
    using QueuedWindowLayer::halt_box;
    using QueuedWindowLayer::key_route;
    using QueuedWindowLayer::shown;
    using QueuedWindowLayer::shown_caption;
    using QueuedWindowLayer::take_due_timer;
    using QueuedWindowLayer::user_close;
    using QueuedWindowLayer::user_key;
    using QueuedWindowLayer::user_letter;
    using QueuedWindowLayer::user_row;

protected:
    long long now_hundredths() const override { return clock; }
    bool wait_for_input(WindowState&) override { return false; }
    void show_halt_box(std::string_view) override {}
};

Control control(int n, ControlType type, const char* text) {
    Control c;
    c.number = n;
    c.type = type;
    c.text = text;
    return c;
}

// 1 "&Oui", 2 an entry showing a 10-byte text, 3 "&Non" (disabled), 4 "N&ouveau".
WindowDef def(bool close_box) {
    WindowDef d;
    d.caption = "Titre";
    d.system_menu = close_box;
    d.controls = {control(1, ControlType::Button, "&Oui"), control(2, ControlType::Entry, ""),
                  control(3, ControlType::Button, "&Non"),
                  control(4, ControlType::Button, "N&ouveau")};
    d.controls[1].binds_variable = true;
    d.controls[2].disabled = true;
    return d;
}

std::vector<int> events(WindowState& s) {
    std::vector<int> v;
    for (const QueuedEvent& e : s.queue) v.push_back(e.event);
    s.queue.clear();
    return v;
}

TEST(QueuedWindowLayer, ALateTimerQueuesOneTimerAndCountsItsNextPeriodFromNow) {
    CoreOnly ui;
    const WindowId w = ui.create(def(true), {});
    ui.open(w);
    WindowState& s = ui.state(w);
    events(s);
    ui.set_timer(w, 100);
    EXPECT_EQ(s.timer_due, 100);
    struct Step {
        long long clock;
        bool queued;    // take_due_timer's answer
        long long due;  // the next due time after it
    } steps[] = {
        {99, false, 100},   // not yet
        {550, true, 650},   // four periods late: one Timer, the next a period from now
        {700, false, 800},  // due again while the first still waits: none more, counted on
        {799, false, 800},
    };
    for (const Step& st : steps) {
        ui.clock = st.clock;
        EXPECT_EQ(ui.take_due_timer(s), st.queued) << st.clock;
        EXPECT_EQ(s.timer_due, st.due) << st.clock;
    }
    EXPECT_EQ(events(s), std::vector<int>{kTimer});
    ui.clock = 800;
    EXPECT_TRUE(ui.take_due_timer(s));
    ui.set_timer(w, 0);
    ui.clock = 10'000;
    EXPECT_FALSE(ui.take_due_timer(s));  // a timer switched off never falls due
}

TEST(QueuedWindowLayer, TheCloseBoxAndEscapeCloseOnlyAWindowWithASystemMenu) {
    for (bool close_box : {true, false}) {
        CoreOnly ui;
        const WindowId w = ui.create(def(close_box), {});
        ui.open(w);
        WindowState& s = ui.state(w);
        events(s);
        EXPECT_EQ(ui.user_close(s), close_box);
        ui.user_key(s, kKeyEscape);
        const std::vector<int> expected =
            close_box ? std::vector<int>{kCloseWindow, kCloseWindow} : std::vector<int>{};
        EXPECT_EQ(events(s), expected) << close_box;
    }
}

TEST(QueuedWindowLayer, ShiftTabGoesBackThroughTheTabOrder) {
    CoreOnly ui;
    const WindowId w = ui.create(def(true), {});
    ui.open(w);
    EXPECT_EQ(ui.focus(w), 1);
    // Back from 1: round to 4 (3 is disabled), then 2, then 1; Tab goes forward again.
    for (int expected : {4, 2, 1}) {
        ui.user_key(ui.state(w), kKeyTab + kShift);
        EXPECT_EQ(ui.focus(w), expected);
    }
    ui.user_key(ui.state(w), kKeyTab);
    EXPECT_EQ(ui.focus(w), 2);
}

TEST(QueuedWindowLayer, ALetterPressesTheEnabledButtonWhoseMnemonicItIs) {
    struct Case {
        char letter;
        int pressed;  // the button's number, 0 = none: a key like any other
    } cases[] = {{'o', 1}, {'O', 1}, {'n', 0}, {'x', 0}};
    for (const Case& c : cases) {
        CoreOnly ui;
        const WindowId w = ui.create(def(true), {});
        ui.open(w);
        WindowState& s = ui.state(w);
        s.queue.clear();
        ui.user_letter(s, c.letter, 'X');
        int accepted = 0;
        for (const QueuedEvent& e : s.queue) {
            if (e.event == kAccepted) accepted = e.control;
        }
        EXPECT_EQ(accepted, c.pressed) << c.letter;
        EXPECT_EQ(ui.key_code(), c.pressed == 0 ? 'X' : 0) << c.letter;
    }
}

TEST(QueuedWindowLayer, ScreensShowFixedLengthTextsAndCaptionsWithoutTheirFillingBlanks) {
    CoreOnly ui;
    char text[10] = {' ', 'L', 'e', ' ', '3', ' ', ' ', ' ', ' ', ' '};
    const WindowId w = ui.create(def(true), {Variable::text(text, sizeof text)});
    ui.set_caption(w, "\xC9v\xE8nement(s) du lundi 3 mars 2025" + std::string(40, ' '));
    ui.open(w);
    const WindowState& s = ui.state(w);
    EXPECT_EQ(ui.shown(s, 1), " Le 3");
    EXPECT_EQ(ui.shown_caption(s), "\xC9v\xE8nement(s) du lundi 3 mars 2025");
}

TEST(QueuedWindowLayer, TheHaltBoxShowsOkInTheProgramsCaptionOrElseOk) {
    CoreOnly ui;
    EXPECT_EQ(ui.halt_box().buttons.size(), 1u);
    EXPECT_EQ(ui.halt_box().buttons[0].caption, "OK");
    ui.set_button_captions({"D'accord"});
    const MessageBoxModel m = ui.halt_box();
    ASSERT_EQ(m.buttons.size(), 1u);
    EXPECT_EQ(m.buttons[0].value, kOk);
    EXPECT_EQ(m.buttons[0].caption, "D'accord");
    EXPECT_EQ(m.default_button, kOk);
    EXPECT_FALSE(m.cancel_shown);
    ui.set_button_captions({});
    EXPECT_EQ(ui.halt_box().buttons[0].caption, "OK");
}

TEST(QueuedWindowLayer, LettersGoIntoAFocusedEntryAndReachMnemonicsOnlyWithAlt) {
    CoreOnly ui;
    testsupport::ControlValues values;
    WindowId w = ui.create(testsupport::control_window(), values.variables());
    ui.open(w);
    WindowState& s = ui.state(w);
    events(s);
    ui.select(w, 3);
    ui.user_letter(s, 'o', 'O');  // "&OK"'s mnemonic, typed into the entry
    ui.user_letter(s, ' ', kKeySpace);
    ui.user_letter(s, 'k', 'K');
    EXPECT_EQ(values.entered(), "o k");  // the blank before a letter stays
    EXPECT_EQ(events(s), (std::vector<int>{kSelected, kChanged, kChanged}));
    ui.user_letter(s, 'o', 'O' + kAlt);
    EXPECT_EQ(values.entered(), "o k");
    EXPECT_EQ(events(s), (std::vector<int>{kSelected, kAccepted}));
    EXPECT_EQ(ui.remaining(w, 3), 7);
}

// A prompt's letter leads to the control after it; a check box's ticks it; a focused entry
// still takes a plain letter as text, and only Alt reaches them from it.
TEST(QueuedWindowLayer, APromptsLetterFocusesTheControlItLeadsAndACheckBoxsTicksIt) {
    CoreOnly ui;
    testsupport::ControlValues values;
    testsupport::CountingRows rows(3);
    WindowId w = ui.create(testsupport::control_window(), values.variables());
    ui.set_rows(w, 1, &rows);
    ui.open(w);
    WindowState& s = ui.state(w);
    ui.select(w, 1);
    events(s);
    ui.user_letter(s, 't', 'T' + kAlt);  // « &Texte : » leads to the entry after it
    EXPECT_EQ(ui.focus(w), 3);
    EXPECT_EQ(events(s), (std::vector<int>{kSelected}));
    ui.user_letter(s, 'i', 'I');  // typed into the entry
    EXPECT_EQ(values.important, 0);
    events(s);
    ui.user_letter(s, 'i', 'I' + kAlt);  // « Très &important »
    EXPECT_EQ(values.important, 1);
    EXPECT_EQ(ui.focus(w), 5);
    EXPECT_EQ(events(s), (std::vector<int>{kSelected, kAccepted}));
}

TEST(QueuedWindowLayer, SpaceTicksAFocusedCheckBoxAndAClickBelowTheRowsSelectsNothing) {
    CoreOnly ui;
    testsupport::ControlValues values;
    testsupport::CountingRows rows(3);
    WindowId w = ui.create(testsupport::control_window(), values.variables());
    ui.set_rows(w, 1, &rows);
    ui.open(w);
    WindowState& s = ui.state(w);
    events(s);
    ui.select(w, 5);
    ui.user_letter(s, ' ', kKeySpace);
    EXPECT_EQ(values.important, 1);
    ui.user_key(s, kKeySpace);
    EXPECT_EQ(values.important, 0);
    EXPECT_EQ(events(s), (std::vector<int>{kSelected, kAccepted, kAccepted}));
    ui.user_row(s, 0, 7, false);
    EXPECT_EQ(ui.selection(w, 1), -1);
    EXPECT_EQ(events(s), (std::vector<int>{kSelected}));  // the list took the focus, no row
    ui.user_row(s, 0, 2, true);
    EXPECT_EQ(ui.selection(w, 1), 2);
    EXPECT_EQ(events(s), (std::vector<int>{kNewSelection, kAccepted}));
}

// Which keys a screen of native widgets hands to the core rather than to its widget: the same
// on Win32 and Qt, by the control that has the focus.
TEST(QueuedWindowLayer, TheFocusedControlSaysWhoTakesAKey) {
    CoreOnly ui;
    testsupport::ControlValues values;
    testsupport::CountingRows rows(30);
    WindowId w = ui.create(testsupport::control_window(), values.variables());
    ui.set_rows(w, 1, &rows);
    ui.open(w);
    struct Case {
        int focus;  // 1 list, 3 entry, 4 combo, 5 check box, 6 button
        int key;
        KeyRoute route;
    } cases[] = {
        {1, kKeyUp, KeyRoute::Control},           {1, kKeyDown, KeyRoute::Control},
        {1, kKeyPageUp, KeyRoute::Control},       {1, kKeyPageDown, KeyRoute::Control},
        {1, kKeyHome, KeyRoute::Control},         {1, kKeyEnd, KeyRoute::Control},
        {1, kKeyDelete, KeyRoute::Control},       {1, kKeyEnter, KeyRoute::Window},
        {1, kKeyTab, KeyRoute::Window},           {1, kKeyEscape, KeyRoute::Window},
        {1, kKeyDown + kShift, KeyRoute::Window}, {3, kKeyLeft, KeyRoute::Widget},
        {3, kKeyDelete, KeyRoute::Widget},        {3, kKeyBackspace, KeyRoute::Widget},
        {3, kKeyEnter, KeyRoute::Window},         {3, kKeyTab, KeyRoute::Window},
        {4, kKeyUp, KeyRoute::Control},           {4, kKeyRight, KeyRoute::Control},
        {4, kKeyEnter, KeyRoute::Window},         {5, kKeySpace, KeyRoute::Control},
        {5, kKeyEnter, KeyRoute::Window},         {6, kKeyDown, KeyRoute::Window},
        {6, kKeySpace, KeyRoute::Window},
    };
    for (const Case& c : cases) {
        ui.select(w, c.focus);
        EXPECT_EQ(ui.key_route(ui.state(w), c.key), c.route) << c.focus << " " << c.key;
    }
    // Delete on the list is the program's "delete", whatever screen it came from.
    WindowState& s = ui.state(w);
    ui.set_selection(w, 1, 4);
    ui.select(w, 1);
    events(s);
    ui.user_key(s, kKeyDelete);
    ASSERT_EQ(s.queue.size(), 1u);
    EXPECT_EQ(s.queue.front().event, kAlertKey);
    EXPECT_EQ(s.queue.front().control, 1);
}

}  // namespace
}  // namespace rt::ui
