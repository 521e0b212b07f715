/*
 * Drives the journal's window layer with scripted answers and checks both the events its loop
 * hands out and the JSON lines it writes. A test calls make() with a script, then creates and
 * opens a window; run() pulls events until the window closes, and its body may post an event back.
 * Windows and boxes take their answers in order from one shared list. Time is the session's
 * virtual clock, in hundredths of a second, so a wait of a minute costs nothing.
 */
#include "runtime/ui/journal/journal_window_layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "support/journal_json.h"

namespace rt::ui::journal {
namespace {

using testsupport::Entry;
using testsupport::parse_journal;

// Ten o'clock on a Monday.
constexpr system::LocalTime kTenOClock{.year = 2025, .month = 3, .day = 3, .hour = 10};

// The number is what ui->control() gives back for this button's events. A script names the button
// by its caption without the "&", though the journal keeps that sign.
Control button(int n, const char* text, bool is_default = false) {
    Control c;
    c.number = n;
    c.type = ControlType::Button;
    c.text = text;
    c.default_button = is_default;
    return c;
}

// A window with a prompt (1), an OK button (2, default when asked) and a Quit button (3, F10).
WindowDef window(bool with_default, int timer = 0, bool close_box = true) {
    WindowDef d;
    d.procedure = "ESSAI";
    d.label = "AFFICHAGE";
    d.caption = "Caption \xE9t\xE9";  // Windows-1252
    d.system_menu = close_box;
    // In hundredths of a second: 100 ticks each second, and 0 means no timer.
    d.timer = timer;
    Control p;
    p.number = 1;
    p.type = ControlType::Prompt;
    p.text = "Texte";
    // Out of the tab order, so the focus at the opening goes to button 2.
    p.in_tab_order = false;
    d.controls.push_back(p);
    d.controls.push_back(button(2, "&OK", with_default));
    Control q = button(3, "&Quitter");
    // The key belongs to this button, so its alert event carries control 3 and not 0.
    q.alert_keys = {kKeyF10};
    d.controls.push_back(q);
    return d;
}

// The control is 0 when an event belongs to the window and not to one of its controls, as with
// Escape.
struct Seen {
    int event, control, key;
};

class JournalLayer : public ::testing::Test {
protected:
    std::ostringstream out;
    std::unique_ptr<JournalWindowLayer> ui;

    // Starts a fresh layer, with its clock back at ten, but leaves the stream as it is: a second
    // make() in a test adds to the same journal.
    void make(const std::vector<std::string>& actions, JournalOptions options = {}) {
        ui = std::make_unique<JournalWindowLayer>(actions, out, kTenOClock, options);
        ui->set_button_captions({"OK", "&Oui", "&Non", "A&bandonner",
                                 "&R\xE9"
                                 "essayer",
                                 "&Ignorer", "Annuler", "Aid&e"});
    }

    // Runs the loop with `body` for every event; never more than `cap` events.
    std::vector<Seen> run(WindowId w, const std::function<void(int event)>& body = {},
                          int cap = 100000) {
        std::vector<Seen> seen;
        while (ui->next_event(w)) {
            seen.push_back({ui->event(), ui->control(), ui->key_code()});
            // Called while the event is still the current one, so the body can ask for its control
            // and key, and a post made here is seen by the next turn of the loop.
            if (body) body(ui->event());
            // Turns a loop without end into a failed test.
            if (static_cast<int>(seen.size()) >= cap) {
                ADD_FAILURE() << "the loop did not end";
                break;
            }
        }
        return seen;
    }

    // Reads the journal as written so far, so it can also be called from a body in the middle of a
    // run.
    std::vector<Entry> lines(const std::string& type) {
        std::vector<Entry> v;
        for (auto& e : parse_journal(out.str())) {
            if (e.type() == type) v.push_back(e);
        }
        return v;
    }

    // Whole seconds since the layer was made; the hundredths left over are dropped.
    long long seconds() { return ui->session()->clock.elapsed() / 100; }
};

TEST_F(JournalLayer, OpeningBringsOpenWindowThenGainFocusAndTheOpenLine) {
    make({"OK"});
    WindowId w = ui->create(window(true), {});
    ui->open(w);
    auto seen = run(w, [&](int e) {
        // Pressing OK does not close the window. The body has to ask for it, as a program would.
        if (e == kAccepted) ui->post(w, kCloseWindow);
    });
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].event, kOpenWindow);
    EXPECT_EQ(seen[1].event, kGainFocus);
    EXPECT_EQ(seen[2].event, kAccepted);
    EXPECT_EQ(seen[2].control, 2);
    EXPECT_EQ(seen[3].event, kCloseWindow);
    auto open = lines("open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].str("procedure"), "ESSAI");
    EXPECT_EQ(open[0].str("label"), "AFFICHAGE");
    EXPECT_EQ(open[0].str("caption"), "Caption \xC3\xA9t\xC3\xA9");  // UTF-8 in the journal
    EXPECT_EQ(open[0].control("controls", 1), "Texte");
    EXPECT_EQ(open[0].control("controls", 2), "&OK");
    EXPECT_EQ(open[0].num("focus"), 2);
    auto close = lines("close");
    ASSERT_EQ(close.size(), 1u);
    // Names the event that ended the window, so that CloseWindow and CloseDown can be told apart.
    EXPECT_EQ(close[0].str("how"), "CloseWindow");
}

TEST_F(JournalLayer, GainFocusCanComeFirst) {
    JournalOptions o;
    o.gain_focus_first = true;
    make({"fermer"}, o);
    WindowId w = ui->create(window(false), {});
    ui->open(w);
    auto seen = run(w);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, kGainFocus);
    EXPECT_EQ(seen[1].event, kOpenWindow);
}

TEST_F(JournalLayer, TheBodySeesCloseWindowBeforeTheWindowCloses) {
    make({"fermer"});
    WindowId w = ui->create(window(false), {});
    ui->open(w);
    bool open_when_seen = false;
    auto seen = run(w, [&](int e) {
        // The "close" line must not be there yet: the program still has its window while it
        // handles this event.
        if (e == kCloseWindow) open_when_seen = lines("close").empty();
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().event, kCloseWindow);
    EXPECT_TRUE(open_when_seen);
    EXPECT_FALSE(ui->next_event(w));  // the loop stays over
}

TEST_F(JournalLayer, CloseDownEndsTheLoopLikeCloseWindow) {
    // With no script and no default button the layer lets time pass to the timer, which gives the
    // body its chance to post.
    make({});
    WindowId w = ui->create(window(false, 100), {});
    ui->open(w);
    auto seen = run(w, [&](int e) {
        if (e == kTimer) ui->post(w, kCloseDown);
    });
    EXPECT_EQ(seen.back().event, kCloseDown);
    EXPECT_EQ(lines("close").at(0).str("how"), "CloseDown");
}

// With an empty script the layer answers for the user, trying the default button, then the next
// timer, then the close box. The three windows share one layer and differ in what they offer.
TEST_F(JournalLayer, DefaultActions) {
    // A default button is pressed.
    make({});
    WindowId w = ui->create(window(true), {});
    ui->open(w);
    auto seen = run(w, [&](int e) {
        if (e == kAccepted) ui->post(w, kCloseWindow);
    });
    EXPECT_EQ(seen.at(2).event, kAccepted);
    EXPECT_EQ(seen.at(2).control, 2);

    // Without one, time passes to the next timer.
    WindowId t = ui->create(window(false, 1000), {});
    ui->open(t);
    auto ticks = run(t, [&](int e) {
        if (e == kTimer) ui->post(t, kCloseWindow);
    });
    EXPECT_EQ(ticks.at(2).event, kTimer);
    // The first window took no time, so the clock shows just the one period of 1000 hundredths.
    EXPECT_EQ(seconds(), 10);

    // Without a timer either, the close box.
    WindowId c = ui->create(window(false), {});
    ui->open(c);
    auto closed = run(c);
    EXPECT_EQ(closed.back().event, kCloseWindow);
}

TEST_F(JournalLayer, AWindowNothingClosesIsClosedByTheLayerAfterItsBound) {
    JournalOptions o;
    o.max_idle_steps = 50;
    make({}, o);
    // No default button, no timer and no close box: nothing could end this window but the bound,
    // which writes a "limit" line and closes it.
    WindowId w = ui->create(window(false, 0, /*close_box=*/false), {});
    ui->open(w);
    auto seen = run(w);
    EXPECT_EQ(seen.back().event, kCloseWindow);
    EXPECT_EQ(lines("limit").size(), 1u);

    // A window with a timer whose body ignores everything stops at the event bound.
    JournalOptions e;
    e.max_events = 500;
    // Two waits of a week with a tick each second would bring over a million events, so the bound
    // of 500 is what stops them.
    make({"attendre 604800", "attendre 604800"}, e);
    WindowId t = ui->create(window(false, 100), {});
    ui->open(t);
    auto many = run(t);
    // Leaves room for two events beyond the 500.
    EXPECT_LE(many.size(), 502u);
    EXPECT_EQ(many.back().event, kCloseWindow);
}

// The wait goes from one due time to the next: ticks at 1, 2, 3, 4 and 5 seconds, then the close
// box at no cost in time.
TEST_F(JournalLayer, WaitingFiresTheTimersAsTheyFallDue) {
    make({"attendre 5", "fermer"});
    WindowId w = ui->create(window(false, 100), {});
    ui->open(w);
    int timers = 0;
    run(w, [&](int e) { timers += e == kTimer ? 1 : 0; });
    EXPECT_EQ(timers, 5);
    EXPECT_EQ(seconds(), 5);
}

TEST_F(JournalLayer, AWindowClosedDuringAWaitDropsTheRestOfIt) {
    make({"attendre 60"});
    WindowId w = ui->create(window(false, 1000), {});
    ui->open(w);
    run(w, [&](int e) {
        if (e == kTimer) ui->post(w, kCloseWindow);
    });
    // The first tick, at 10 seconds, closes the window, and the other 50 seconds of the wait are
    // not spent.
    EXPECT_EQ(seconds(), 10);
}

// The box opened by the body takes "attendre 5" and "OK" from the script before the window does.
// Five periods of the timer pass while it is up, yet the window gets a single tick afterwards.
TEST_F(JournalLayer, ALateTimerBringsOneEventNotOnePerPeriodMissed) {
    make({"attendre 5", "OK", "fermer"});
    WindowId w = ui->create(window(false, 100), {});
    ui->open(w);
    int timers = 0;
    bool boxed = false;
    run(w, [&](int e) {
        // The flag keeps the box to a single showing, so that "fermer" is left for the window.
        if (e == kOpenWindow && !boxed) {
            boxed = true;
            ui->message_box("?", "Box", Icon::None, kOk, kOk, 0);  // "attendre 5", "OK"
        }
        timers += e == kTimer ? 1 : 0;
    });
    // Five seconds went by inside the box; one late tick, then the close box.
    EXPECT_EQ(timers, 1);
}

TEST_F(JournalLayer, ClicksRaiseAlertKeysOnlyForTheirOwnCodes) {
    make({"maj-clic", "clic-droit", "double-clic"});
    // No close box, so the body ends the run itself once it has its three alerts.
    WindowId w = ui->create(window(false, 0, false), {});
    ui->open(w);
    ui->add_alert_key(w, kLeftClick);
    ui->add_alert_key(w, kLeftDoubleClick);
    ui->add_alert_key(w, kRightClick);
    std::vector<int> keys;
    int alerts = 0;
    auto seen = run(w, [&](int e) {
        if (e != kAlertKey) return;
        keys.push_back(ui->key_code());
        if (++alerts == 3) ui->post(w, kCloseWindow);
    });
    // Shift+click raised nothing; a double click brings its first click on its own.
    EXPECT_EQ(keys, (std::vector<int>{kRightClick, kLeftClick, kLeftDoubleClick}));
}

// A double click is two events and the window may go between them. Closing on the first click
// drops the second half, and does not use up the next answer.
TEST_F(JournalLayer, TheFirstClickOfADoubleClickCanCloseTheWindowAlone) {
    make({"double-clic", "fermer"});
    WindowId w = ui->create(window(false), {});
    ui->open(w);
    ui->add_alert_key(w, kLeftClick);
    ui->add_alert_key(w, kLeftDoubleClick);
    std::vector<int> keys;
    run(w, [&](int e) {
        if (e == kAlertKey) {
            keys.push_back(ui->key_code());
            ui->post(w, kCloseWindow);
        }
    });
    EXPECT_EQ(keys, (std::vector<int>{kLeftClick}));
    EXPECT_EQ(ui->session()->actions.size(), 1u);  // "fermer" left for the next window
}

// An alert key goes to the control that holds it, or to the window with control 0 when
// add_alert_key gave it. Enter presses button 3 because Tab had just moved the focus there.
TEST_F(JournalLayer, KeysAlertKeysEnterEscapeAndTab) {
    make({"touche F10", "touche F12", "tab", "entree", "echap"});
    WindowId w = ui->create(window(false), {});
    ui->open(w);
    ui->add_alert_key(w, kKeyF12);
    auto seen = run(w);
    std::vector<std::pair<int, int>> got;
    for (const auto& s : seen) {
        // Leaves out the two opening events, so that the list below has one pair for each answer.
        if (s.event != kOpenWindow && s.event != kGainFocus) got.emplace_back(s.event, s.control);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{kAlertKey, 3},  // F10, on Quit
                                                     {kAlertKey, 0},  // F12, on the window
                                                     {kSelected, 3},  // Tab from 2 to 3
                                                     {kAccepted, 3},  // Enter: the focused button
                                                     {kCloseWindow, 0}}));  // Escape
}

// The focus opens on button 2, so pressing Quit first brings kSelected and then kAccepted, with
// the key code of a click. "Inconnu" is logged and skipped; the empty script then closes the
// window by its box.
TEST_F(JournalLayer, ButtonsArePressedByTheirCaptionAndTakeTheFocus) {
    make({"Quitter", "Inconnu"});
    WindowId w = ui->create(window(false), {});
    ui->open(w);
    auto seen = run(w);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[2].event, kSelected);
    EXPECT_EQ(seen[2].control, 3);
    EXPECT_EQ(seen[3].event, kAccepted);
    EXPECT_EQ(seen[3].key, kLeftClick);
    EXPECT_EQ(lines("ignored").size(), 1u);  // no button "Inconnu"
}

TEST_F(JournalLayer, SelectMovesTheFocusOnlyToAControlThatCanTakeIt) {
    make({});
    WindowId w = ui->create(window(false), {});
    ui->open(w);
    EXPECT_EQ(ui->focus(w), 2);
    ui->select(w, 3);
    EXPECT_EQ(ui->focus(w), 3);
    ui->select(w, 1);  // a prompt: on to the next that can, 2
    EXPECT_EQ(ui->focus(w), 2);
    // Released without its loop ever running: the focus could be read and moved before the first
    // event.
    ui->release(w);
}

// The buttons are a sum of codes: 6 is Yes (2) and No (4), and 70 adds Cancel (64). The default
// button is one of those codes, and a last argument of 1 makes the box system modal. Seven answers
// serve six boxes, because the fourth box passes over "echap" to take "Oui", and the sixth finds
// no match in "Inconnu" and falls back on its default.
TEST_F(JournalLayer, MessageBoxAnswers) {
    make({"Non", "Oui", "entree", "echap", "Oui", "fermer", "Inconnu"});
    EXPECT_EQ(ui->message_box("Question ?", "Titre", Icon::Question, 6, 4, 1), kNo);
    EXPECT_EQ(ui->message_box("Question ?", "Titre", Icon::Question, 6, 4, 1), kYes);
    EXPECT_EQ(ui->message_box("Question ?", "Titre", Icon::Question, 6, 4, 1), kNo);  // entree
    // Without Cancel, Escape does nothing: the box takes the next answer.
    EXPECT_EQ(ui->message_box("Question ?", "Titre", Icon::Question, 6, 2, 0), kYes);
    EXPECT_EQ(ui->message_box("Encore ?", "Titre", Icon::Exclamation, 70, 64, 0),
              kCancel);  // fermer
    // Nothing matching left: the default.
    EXPECT_EQ(ui->message_box("Encore ?", "Titre", Icon::Exclamation, 70, 4, 0), kNo);
    auto boxes = lines("box");
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].strings("buttons"), (std::vector<std::string>{"&Oui", "&Non"}));
    EXPECT_EQ(boxes[0].str("default"), "&Non");
    EXPECT_EQ(boxes[0].str("answer"), "&Non");
    EXPECT_EQ(boxes[0].str("icon"), "question");
    EXPECT_EQ(boxes[0].str("modal"), "system");
    EXPECT_EQ(boxes[4].strings("buttons"), (std::vector<std::string>{"&Oui", "&Non", "Annuler"}));
    // "fermer" was a real answer, taken as Cancel; the flag is set when the script had nothing
    // left to give.
    EXPECT_FALSE(boxes[4].flag("by_default"));
    EXPECT_TRUE(boxes[5].flag("by_default"));
    EXPECT_EQ(lines("ignored").size(), 2u);  // echap without Annuler, and "Inconnu"
}

TEST_F(JournalLayer, TheHaltShowsItsBoxAndExitsWithZeroThroughTheHook) {
    make({});
    // Not a value the hook should receive, so the 0 checked below must come from halt().
    int code = -1;
    struct Exit {};
    // Stands in for the end of the process. Throwing carries control out of halt(), so the test
    // can go on to read the journal.
    ui->set_exit_hook([&](int c) {
        code = c;
        throw Exit{};
    });
    EXPECT_THROW(ui->halt("Erreur disque"), Exit);
    EXPECT_EQ(code, 0);
    auto halts = lines("halt");
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].str("caption"), "Halt");
    EXPECT_EQ(halts[0].str("text"), "Erreur disque");
    EXPECT_EQ(halts[0].str("icon"), "stop");
    EXPECT_EQ(halts[0].strings("buttons"), std::vector<std::string>{"OK"});
}

TEST_F(JournalLayer, UndefinedBytesAndControlsStayPrintable) {
    make({});
    // The literal is split because a hex escape takes in the hex digits after it: "\x81" joined to
    // "b" would be read as one longer number. The six characters are counted in the length.
    ui->message_box(std::string("a\x81"
                                "b\x01"
                                "c\"",
                                6),
                    "t", Icon::None, 0, 0, 0);
    auto raw = out.str();
    // Looks at the raw text, since parsing would turn the escapes back into characters. Byte 0x81
    // has no character in Windows-1252 and is written as its own code.
    EXPECT_NE(raw.find("a\\u0081b\\u0001c\\\""), std::string::npos) << raw;
}

TEST_F(JournalLayer, ReleasingAnOpenWindowClosesItAndLaterWindowsWithIt) {
    make({});
    WindowId a = ui->create(window(false), {});
    WindowId b = ui->create(window(false), {});
    ui->open(a);
    ui->open(b);
    // Closing the first window also closes the one opened after it: the loop of b is over before
    // it began, and the journal has a "close" line for each.
    ui->close(a);
    EXPECT_FALSE(ui->next_event(b));
    EXPECT_EQ(lines("close").size(), 2u);
    ui->release(a);
    ui->release(b);
}

}  // namespace
}  // namespace rt::ui::journal
