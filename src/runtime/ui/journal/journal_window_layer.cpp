/*
 * Plays the user's part for a queued window layer that has no screen: the on_ hooks turn window
 * changes into journal lines, and input comes from the session's script. wait_for_input drives a
 * window one step at a time, from timers, waits, pending clicks, scripted actions and lastly
 * default actions. Message boxes and file choosers drain the same action queue in loops of their
 * own, so whichever is open when an action comes up consumes it. Limits on events and on default
 * actions ask a window to close when it would otherwise run on.
 */
#include "runtime/ui/journal/journal_window_layer.h"

#include <algorithm>

#include "runtime/ui/window_rules.h"

namespace rt::ui::journal {

namespace {

const char* icon_name(Icon icon) {
    switch (icon) {
        case Icon::Question:
            return "question";
        case Icon::Exclamation:
            return "exclamation";
        case Icon::Stop:
            return "stop";
        default:
            return "none";
    }
}

}  // namespace

JournalWindowLayer::JournalWindowLayer(const std::vector<std::string>& actions, std::ostream& out,
                                       system::LocalTime start, JournalOptions options)
    : JournalWindowLayer(std::make_shared<Session>(out, start, parse_actions(actions)), options) {}

JournalWindowLayer::JournalWindowLayer(std::shared_ptr<Session> session, JournalOptions options)
    : session_(std::move(session)), options_(options) {
    set_gain_focus_first(options_.gain_focus_first);
}

Line JournalWindowLayer::about(std::string_view type, const WindowState& s) const {
    Line l(type);
    l.text("procedure", s.def.procedure).text("label", s.def.label);
    return l;
}

// Passing 0 for `only` selects every control with a positive number; a positive value keeps just
// the controls bearing that number. Controls numbered 0 or below are left out in both cases.
std::vector<std::pair<int, std::string>> JournalWindowLayer::texts(const WindowState& s,
                                                                   int only) const {
    std::vector<std::pair<int, std::string>> out;
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const int n = s.def.controls[i].number;
        if (n > 0 && (only == 0 || n == only)) out.emplace_back(n, recorded(s, i));
    }
    return out;
}

void JournalWindowLayer::on_open(const WindowState& s) {
    session_->journal.write(about("open", s)
                                .text("caption", s.caption)
                                .numbered("controls", texts(s, 0))
                                .number("focus", s.focus)
                                .boolean("minimised", s.def.opens_minimised));
}

void JournalWindowLayer::on_close(const WindowState& s, std::string_view how) {
    session_->journal.write(about("close", s).utf8("how", how));
}

// A control of 0 reaches texts() as "all of them", so the same hook journals either one control or
// the whole window.
void JournalWindowLayer::on_redisplay(const WindowState& s, int control) {
    session_->journal.write(about("display", s).numbered("controls", texts(s, control)));
}

void JournalWindowLayer::on_focus(const WindowState& s) {
    session_->journal.write(about("focus", s).number("control", s.focus));
}

void JournalWindowLayer::on_caption(const WindowState& s) {
    session_->journal.write(about("caption", s).text("caption", s.caption));
}

// Gives the base class virtual time on the same scale as timer_due and wait_until_, so timers and
// scripted waits can be compared directly.
long long JournalWindowLayer::now_hundredths() const { return session_->clock.elapsed(); }

void JournalWindowLayer::on_event(const WindowState& s, const QueuedEvent& e) {
    if (!options_.log_events) return;
    session_->journal.write(about("event", s)
                                .utf8("event", event_name(e.event))
                                .number("control", e.control)
                                .number("key", key_code()));
}

void JournalWindowLayer::on_beep() { session_->journal.write(Line("beep")); }

void JournalWindowLayer::on_list(const WindowState& s, std::size_t index) {
    const Control& c = s.def.controls[index];
    const ControlState& st = s.states[index];
    const int count = row_count(s, index);
    // Only the page shown is read: a long list costs the rows on screen, not all of them.
    std::vector<std::vector<std::string>> rows;
    // The page is clipped to the rows that exist: with 12 rows, top at 10 and a page of 5, end is
    // min(12, 15) = 12 and only rows 10 and 11 are read.
    const int end = std::min(count, st.top + list_page(s, index));
    for (int r = st.top; r < end; ++r) {
        std::vector<std::string> cells;
        for (std::size_t k = 0; k < c.columns.size(); ++k) cells.push_back(cell(s, index, r, k));
        rows.push_back(std::move(cells));
    }
    // Rows count from 0 in the state and from 1 in the journal, so a selection of -1 is written as
    // 0. An empty list writes 0 for its top as well, where adding one would name a row that does
    // not exist.
    session_->journal.write(about("list", s)
                                .number("control", c.number)
                                .number("rows", count)
                                .number("selected", st.selected + 1)
                                .number("top", count == 0 ? 0 : st.top + 1)
                                .table("shown", rows));
}

int JournalWindowLayer::control_for(const WindowState& s, const Action& a) const {
    using K = Action::Kind;
    auto fits = [&](std::size_t i) {
        const Control& c = s.def.controls[i];
        // A disabled control is not turned down here: it still fits, which lets apply_to_control
        // report it as disabled rather than as missing.
        if (c.number <= 0 || c.hidden) return false;
        switch (a.kind) {
            case K::Row:
            case K::RowDouble:
                return c.type == ControlType::List;
            case K::Type:
                return editable(s, i);
            case K::Tick:
            case K::Untick:
                return c.type == ControlType::Check && caption_reads(c.text, a.text);
            case K::Choose:
                return c.type == ControlType::Combo &&
                       std::find(c.choices.begin(), c.choices.end(), a.text) != c.choices.end();
            default:
                return false;
        }
    };
    const int f = index_of(s.def, s.focus);
    if (f >= 0 && fits(static_cast<std::size_t>(f))) return f;
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        if (fits(i)) return static_cast<int>(i);
    }
    return -1;
}

// Finds the target with control_for, then hands the action to the matching user_ method of the
// base class. A missing control, a disabled one or a row past the end writes an "ignored" line
// instead, and no user_ method is called.
void JournalWindowLayer::apply_to_control(WindowState& s, const Action& a) {
    using K = Action::Kind;
    const int found = control_for(s, a);
    if (found < 0) {
        ignored(a, a.kind == K::Row || a.kind == K::RowDouble ? "no list in this window"
                   : a.kind == K::Type                        ? "no entry in this window"
                   : a.kind == K::Choose                      ? "no combo offers this choice"
                                                              : "no such check box in this window");
        return;
    }
    const auto i = static_cast<std::size_t>(found);
    if (s.def.controls[i].disabled) {
        ignored(a, "the control is disabled");
        return;
    }
    set_key_code(kLeftClick);  // each of these answers is a click on the control first
    switch (a.kind) {
        case K::Row:
        case K::RowDouble:
            // Scripted rows count from 1: in a list of 3 rows, row 3 passes and becomes index 2,
            // while row 4 is reported as missing.
            if (a.row > row_count(s, i)) {
                ignored(a, "no such row");
                return;
            }
            user_row(s, i, a.row - 1, a.kind == K::RowDouble);
            return;
        case K::Type:
            user_text(s, i, a.text);
            return;
        case K::Tick:
        case K::Untick:
            user_tick(s, i, a.kind == K::Tick);
            return;
        case K::Choose: {
            const auto& choices = s.def.controls[i].choices;
            // control_for accepts a combo only if this text is among its choices, so the search
            // finds it and the difference is a valid index.
            const auto it = std::find(choices.begin(), choices.end(), a.text);
            user_choose(s, i, static_cast<int>(it - choices.begin()));
            return;
        }
        default:
            return;
    }
}

void JournalWindowLayer::ignored(const Action& a, std::string_view reason) {
    session_->journal.write(Line("ignored").utf8("action", a.line).utf8("reason", reason));
}

// Carries out one scripted action on the window, or journals why it cannot. Actions that need a
// certain type of control go on to apply_to_control; a File action is always ignored here, because
// only choose_file can use it.
void JournalWindowLayer::apply(WindowState& s, const Action& a) {
    using K = Action::Kind;
    switch (a.kind) {
        case K::Button: {
            // The first visible button whose caption matches settles the matter. If it is disabled
            // the action is ignored, and a later button with the same caption is not tried.
            for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
                const Control& c = s.def.controls[i];
                if (c.type == ControlType::Button && !c.hidden && caption_reads(c.text, a.text)) {
                    if (c.disabled) {
                        ignored(a, "the button is disabled");
                    } else {
                        press(s, i, kLeftClick);
                    }
                    return;
                }
            }
            ignored(a, "no such button in this window");
            return;
        }
        case K::Click:
            user_mouse(s, kLeftClick);
            return;
        case K::RightClick:
            user_mouse(s, kRightClick);
            return;
        case K::DoubleClick:
            // The first click of a double click comes on its own; the rest waits its turn and
            // is lost if that click closes the window.
            user_mouse(s, kLeftClick);
            pending_clicks_.push_back(kLeftDoubleClick);
            return;
        case K::ShiftClick:
            user_mouse(s, kLeftClick + kShift);
            return;
        case K::Key:
            user_key(s, a.key_code);
            return;
        case K::Enter:
            user_key(s, kKeyEnter);
            return;
        case K::Escape:
            user_key(s, kKeyEscape);
            return;
        case K::Tab:
            user_key(s, kKeyTab);
            return;
        case K::Close:
            if (!user_close(s)) ignored(a, "this window has no close box");
            return;
        case K::Wait:
            waiting_ = true;
            // Only the deadline is stored; the clock moves later, in wait_for_input, which can
            // stop at timers on the way. Seconds become hundredths: at 500 elapsed, a wait of 3
            // seconds ends at 800.
            wait_until_ = session_->clock.elapsed() + a.seconds * 100;
            return;
        case K::Row:
        case K::RowDouble:
        case K::Type:
        case K::Tick:
        case K::Untick:
        case K::Choose:
            apply_to_control(s, a);
            return;
        case K::File:
            ignored(a, "no file chooser is open");
            return;
        case K::Invalid:
            ignored(a, a.text);
            return;
    }
}

// Takes the first source that has something to offer and performs just that step, so the caller
// regains control before the next one is chosen. The order of the tests below is therefore the
// order of priority.
bool JournalWindowLayer::wait_for_input(WindowState& s) {
    // The bookkeeping belongs to one window and is reset whenever a different one asks for input.
    // This includes coming back to an earlier window: a wait or a second click left over there is
    // forgotten, and its count of default actions starts again.
    if (current_window_ != s.open_order) {
        current_window_ = s.open_order;
        waiting_ = false;
        pending_clicks_.clear();
        idle_steps_ = 0;
    }
    // Tested ahead of the timers, since a timer found due on every call would return before the
    // limit was looked at.
    if (s.events >= options_.max_events) return close_at_limit(s, "too many events");
    if (take_due_timer(s)) return true;
    if (waiting_) {
        // A timer due by the deadline, or exactly on it, goes first and the wait stays under way.
        // With a wait until 800 and a timer due at 600, the clock stops at 600; if the timer is
        // then due again at 750, the next call stops there, and only a later one reaches 800.
        if (s.timer > 0 && s.timer_due <= wait_until_) {
            session_->clock.advance_to(s.timer_due);
            take_due_timer(s);
            return true;
        }
        // No timer is left before the deadline, so the clock jumps to it and the same call goes on
        // to choose an input.
        session_->clock.advance_to(wait_until_);
        waiting_ = false;
    }
    // The second half of a double click comes before the next script line, so no other scripted
    // action can slip between the two clicks.
    if (!pending_clicks_.empty()) {
        int code = pending_clicks_.front();
        pending_clicks_.pop_front();
        user_mouse(s, code);
        return true;
    }
    if (!session_->actions.empty()) {
        Action a = session_->actions.take();
        // Any scripted action restarts the count, so max_idle_steps bounds an unbroken run of
        // default actions, not their total.
        idle_steps_ = 0;
        // An invalid line gets no "action" entry, because apply() journals it as ignored, with the
        // reason held in its text.
        if (a.kind != Action::Kind::Invalid) {
            session_->journal.write(about("action", s).utf8("action", a.line));
        }
        apply(s, a);
        // True even when the action was ignored: the script has moved on by one, so the next call
        // tries something new.
        return true;
    }
    // Nothing scripted is left: the window's default action.
    if (++idle_steps_ > options_.max_idle_steps) {
        return close_at_limit(s, "too many default actions");
    }
    if (int d = default_button_index(s); d >= 0) {
        const auto index = static_cast<std::size_t>(d);
        session_->journal.write(about("action", s)
                                    .text("action", strip_mnemonic(s.def.controls[index].text))
                                    .boolean("default", true));
        press(s, index, kLeftClick);
        return true;
    }
    // With no button to press, virtual time jumps to the next timer, so a window that closes
    // itself on a timer ends without any real waiting. This comes before the close box, which is
    // used only when no timer is running.
    if (s.timer > 0) {
        session_->clock.advance_to(s.timer_due);
        take_due_timer(s);
        return true;
    }
    if (has_close_box(s.def)) {
        session_->journal.write(
            about("action", s).utf8("action", "fermer").boolean("default", true));
        return user_close(s);
    }
    return close_at_limit(s, "nothing else can close this window");
}

bool JournalWindowLayer::close_at_limit(WindowState& s, std::string_view reason) {
    // The window is closed as its close box would: the procedure sees CloseWindow and ends its
    // own way. Should its body ignore even that, the default handling closes the window.
    if (closing_at_limit_ == s.open_order) return false;
    // Remembering the open order makes the request a single one per window: the first call queues
    // CloseWindow and returns true, and a repeated call for that window returns false without
    // another "limit" line.
    closing_at_limit_ = s.open_order;
    session_->journal.write(about("limit", s).utf8("reason", reason));
    s.queue.push_back({kCloseWindow, 0, -1, Origin::Layer});
    return true;
}

// Consumes script actions until one answers the box. Those that do not fit are journaled and
// dropped, not kept for the window underneath. If the script runs out, the default button is the
// answer and by_default is true.
int JournalWindowLayer::answer_box(const std::vector<ShownButton>& buttons, int default_button,
                                   bool cancel_shown, bool& by_default) {
    using K = Action::Kind;
    while (!session_->actions.empty()) {
        Action a = session_->actions.take();
        switch (a.kind) {
            case K::Button:
                for (const auto& b : buttons) {
                    if (caption_reads(b.caption, a.text)) {
                        by_default = false;
                        return b.value;
                    }
                }
                ignored(a, "no such button in this box");
                break;
            case K::Enter:
                // Enter yields the same value as an exhausted script, but the script did ask for
                // it, so it does not count as an answer by default.
                by_default = false;
                return default_button;
            case K::Escape:
            case K::Close:
                // Escape and Close stand for the Cancel button, so they answer only a box that
                // shows one.
                if (cancel_shown) {
                    by_default = false;
                    return kCancel;
                }
                ignored(a, "the box offers no Cancel");
                break;
            case K::Wait:
                // The clock jumps in a single step, without stopping at window timers as
                // wait_for_input does.
                session_->clock.advance(a.seconds * 100);
                break;
            default:
                ignored(a,
                        a.kind == K::Invalid ? a.text : std::string("a box takes no such action"));
                break;
        }
    }
    by_default = true;
    return default_button;
}

int JournalWindowLayer::message_box(std::string_view text, std::string_view caption, Icon icon,
                                    int buttons, int default_button, int style) {
    const MessageBoxModel m = box_model(buttons, default_button);
    bool by_default = true;
    // The answer is taken before the box is journaled, so the "box" line follows any "ignored"
    // lines met on the way, and its time includes waits: a wait of 2 seconds ahead of the answer
    // stamps it 200 hundredths later.
    const int answer = answer_box(m.buttons, m.default_button, m.cancel_shown, by_default);
    std::vector<std::string> shown_captions;
    std::string default_caption, answer_caption;
    for (const auto& b : m.buttons) {
        shown_captions.push_back(b.caption);
        // Captions are looked up by value; a value that belongs to no button shown leaves its
        // caption empty in the journal.
        if (b.value == m.default_button) default_caption = b.caption;
        if (b.value == answer) answer_caption = b.caption;
    }
    session_->journal.write(Line("box")
                                .text("caption", caption)
                                .text("text", message_lines(text))
                                .utf8("icon", icon_name(icon))
                                .texts("buttons", shown_captions)
                                .text("default", default_caption)
                                .utf8("modal", style == kModalSystem ? "system" : "application")
                                .text("answer", answer_caption)
                                .number("value", answer)
                                .boolean("by_default", by_default));
    return answer;
}

void JournalWindowLayer::show_halt_box(std::string_view message) {
    const MessageBoxModel m = halt_box();
    const std::vector<ShownButton>& ok = m.buttons;
    bool by_default = true;
    // The value returned is dropped, since the entry below names the first button whatever was
    // chosen. The call still matters: it consumes the script up to the answer, as for any other
    // box.
    answer_box(ok, m.default_button, m.cancel_shown, by_default);
    session_->journal.write(Line("halt")
                                .text("caption", kHaltCaption)
                                .text("text", message_lines(message))
                                .utf8("icon", "stop")
                                .texts("buttons", {ok[0].caption})
                                .text("answer", ok[0].caption)
                                .number("exit_code", 0));
}

}  // namespace rt::ui::journal

namespace rt::ui::journal {

// There are three ways out: a File action supplies the path, a cancelling action leaves the answer
// empty, and an exhausted script leaves it empty too, but with by_default still true. Other
// actions are journaled as ignored and dropped, except waits, which advance the clock.
std::optional<std::filesystem::path> JournalWindowLayer::choose_file(const FileRequest& request) {
    using K = Action::Kind;
    std::optional<std::filesystem::path> answer;
    bool by_default = true;
    while (!session_->actions.empty()) {
        Action a = session_->actions.take();
        if (a.kind == K::File) {
            answer = chosen_path(request, a.text);
            by_default = false;
            break;
        }
        // The button's caption is taken from box_model, so a script cancels a chooser with the
        // same word as a message box.
        if (a.kind == K::Escape || a.kind == K::Close ||
            (a.kind == K::Button &&
             caption_reads(box_model(kCancel, kCancel).buttons.front().caption, a.text))) {
            by_default = false;
            break;
        }
        if (a.kind == K::Wait) {
            session_->clock.advance(a.seconds * 100);
            continue;
        }
        ignored(a,
                a.kind == K::Invalid ? a.text : std::string("a file chooser takes no such action"));
    }
    std::vector<std::string> filters;
    for (const FileFilter& f : request.filters) filters.push_back(f.label);
    // Paths are turned into UTF-8 here and written with utf8(). The title, filters and name go
    // through text() and texts(), which convert from Windows-1252; mixing the two up would garble
    // accented letters.
    const auto u8 = [](const std::filesystem::path& p) {
        const std::u8string s = p.u8string();
        return std::string(s.begin(), s.end());
    };
    // An empty "answer" alone would not tell how the chooser ended: "chosen" says whether there is
    // a path, and "by_default" separates a script that ran out from an explicit cancel.
    session_->journal.write(
        Line("chooser")
            .utf8("mode", request.mode == FileRequest::Mode::Save ? "save" : "open")
            .text("title", request.title)
            .texts("filters", filters)
            .utf8("folder", u8(request.folder))
            .text("name", request.name)
            .utf8("answer", answer ? u8(*answer) : std::string())
            .boolean("chosen", answer.has_value())
            .boolean("by_default", by_default));
    return answer;
}

}  // namespace rt::ui::journal
