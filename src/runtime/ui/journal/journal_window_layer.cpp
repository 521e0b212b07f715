#include "runtime/ui/journal/journal_window_layer.h"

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

void JournalWindowLayer::on_redisplay(const WindowState& s, int control) {
    session_->journal.write(about("display", s).numbered("controls", texts(s, control)));
}

void JournalWindowLayer::on_focus(const WindowState& s) {
    session_->journal.write(about("focus", s).number("control", s.focus));
}

void JournalWindowLayer::on_caption(const WindowState& s) {
    session_->journal.write(about("caption", s).text("caption", s.caption));
}

long long JournalWindowLayer::now_hundredths() const { return session_->clock.elapsed(); }

void JournalWindowLayer::on_event(const WindowState& s, const QueuedEvent& e) {
    if (!options_.log_events) return;
    session_->journal.write(about("event", s)
                                .utf8("event", event_name(e.event))
                                .number("control", e.control)
                                .number("key", key_code()));
}

void JournalWindowLayer::on_beep() { session_->journal.write(Line("beep")); }

void JournalWindowLayer::ignored(const Action& a, std::string_view reason) {
    session_->journal.write(Line("ignored").utf8("action", a.line).utf8("reason", reason));
}

void JournalWindowLayer::apply(WindowState& s, const Action& a) {
    using K = Action::Kind;
    switch (a.kind) {
        case K::Button: {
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
            wait_until_ = session_->clock.elapsed() + a.seconds * 100;
            return;
        case K::Invalid:
            ignored(a, a.text);
            return;
    }
}

bool JournalWindowLayer::wait_for_input(WindowState& s) {
    if (current_window_ != s.open_order) {
        current_window_ = s.open_order;
        waiting_ = false;
        pending_clicks_.clear();
        idle_steps_ = 0;
    }
    if (s.events >= options_.max_events) return close_at_limit(s, "too many events");
    if (take_due_timer(s)) return true;
    if (waiting_) {
        if (s.timer > 0 && s.timer_due <= wait_until_) {
            session_->clock.advance_to(s.timer_due);
            take_due_timer(s);
            return true;
        }
        session_->clock.advance_to(wait_until_);
        waiting_ = false;
    }
    if (!pending_clicks_.empty()) {
        int code = pending_clicks_.front();
        pending_clicks_.pop_front();
        user_mouse(s, code);
        return true;
    }
    if (!session_->actions.empty()) {
        Action a = session_->actions.take();
        idle_steps_ = 0;
        if (a.kind != Action::Kind::Invalid) {
            session_->journal.write(about("action", s).utf8("action", a.line));
        }
        apply(s, a);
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
    closing_at_limit_ = s.open_order;
    session_->journal.write(about("limit", s).utf8("reason", reason));
    s.queue.push_back({kCloseWindow, 0, -1, Origin::Layer});
    return true;
}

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
                by_default = false;
                return default_button;
            case K::Escape:
            case K::Close:
                if (cancel_shown) {
                    by_default = false;
                    return kCancel;
                }
                ignored(a, "the box offers no Cancel");
                break;
            case K::Wait:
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
    const int answer = answer_box(m.buttons, m.default_button, m.cancel_shown, by_default);
    std::vector<std::string> shown_captions;
    std::string default_caption, answer_caption;
    for (const auto& b : m.buttons) {
        shown_captions.push_back(b.caption);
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
