#include "runtime/ui/queued_window_layer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace rt::ui {

QueuedWindowLayer::QueuedWindowLayer() : captions_(default_button_captions()) {}

WindowState* QueuedWindowLayer::find(WindowId w) {
    auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : &it->second;
}

const WindowState* QueuedWindowLayer::find(WindowId w) const {
    auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : &it->second;
}

WindowId QueuedWindowLayer::create(const WindowDef& def, std::vector<Variable> variables) {
    WindowId id = next_id_++;
    WindowState& s = windows_[id];
    s.id = id;
    s.def = def;
    s.variables = std::move(variables);
    s.caption = def.caption;
    // Variables are bound in control order to the controls that show one. A missing variable, or
    // one of another type than declared, leaves its control showing its own text rather than
    // reading memory of another size; a surplus one is not shown.
    s.bound.assign(s.def.controls.size(), nullptr);
    s.states.assign(s.def.controls.size(), {});
    std::size_t next = 0;
    for (std::size_t i = 0; i < s.def.controls.size() && next < s.variables.size(); ++i) {
        if (!s.def.controls[i].binds_variable) continue;
        const Variable& v = s.variables[next++];
        if (matches_declaration(s.def.controls[i], v)) s.bound[i] = &v;
    }
    return id;
}

void QueuedWindowLayer::open(WindowId w) {
    WindowState* s = find(w);
    if (s == nullptr || s->open) return;
    s->open = true;
    s->open_order = ++open_counter_;
    s->events = 0;
    s->queue.clear();
    s->delivered = {};
    s->focus = first_focus(s->def);
    s->alert_keys = s->def.alert_keys;
    on_open(*s);
    for (std::size_t i = 0; i < s->def.controls.size(); ++i) {
        if (s->def.controls[i].type == ControlType::List) on_list(*s, i);
    }
    s->timer = 0;
    if (s->def.timer > 0) set_timer(w, s->def.timer);
    if (gain_focus_first_) {
        s->queue.push_back({kGainFocus, 0, -1, Origin::Layer});
        s->queue.push_back({kOpenWindow, 0, -1, Origin::Layer});
    } else {
        s->queue.push_back({kOpenWindow, 0, -1, Origin::Layer});
        s->queue.push_back({kGainFocus, 0, -1, Origin::Layer});
    }
}

void QueuedWindowLayer::close_window(WindowState& s, std::string_view how) {
    if (!s.open) return;
    // Windows opened after this one go first.
    std::vector<WindowState*> later;
    for (auto& [id, other] : windows_) {
        if (other.open && other.open_order > s.open_order) later.push_back(&other);
    }
    std::sort(later.begin(), later.end(), [](const WindowState* a, const WindowState* b) {
        return a->open_order > b->open_order;
    });
    for (WindowState* o : later) {
        o->open = false;
        o->queue.clear();
        on_close(*o, "closed with an earlier window");
    }
    s.open = false;
    s.queue.clear();
    s.timer = 0;
    on_close(s, how);
}

void QueuedWindowLayer::close(WindowId w) {
    if (WindowState* s = find(w)) close_window(*s, "close");
}

void QueuedWindowLayer::release(WindowId w) {
    WindowState* s = find(w);
    if (s == nullptr) return;
    // A procedure that leaves its loop on CloseWindow releases a window that closes because of it.
    const int e = s->delivered.event;
    close_window(*s, e == kCloseWindow || e == kCloseDown ? event_name(e) : "release");
    windows_.erase(w);
}

bool QueuedWindowLayer::next_event(WindowId w) {
    WindowState* s = find(w);
    if (s == nullptr) return false;
    // The default handling of the event the body has just handled.
    const int previous = s->delivered.event;
    s->delivered = {};
    if (s->open && (previous == kCloseWindow || previous == kCloseDown)) {
        close_window(*s, event_name(previous));
    }
    while (s->open) {
        if (!s->queue.empty()) {
            QueuedEvent e = s->queue.front();
            s->queue.pop_front();
            event_ = e.event;
            control_ = e.control;
            if (e.key_code >= 0) key_code_ = e.key_code;
            s->delivered = e;
            ++s->events;
            on_event(*s, e);
            return true;
        }
        if (!wait_for_input(*s)) {
            close_window(*s, "limit");
            return false;
        }
        s = find(w);  // the backend may not release it, but stay safe
        if (s == nullptr) return false;
    }
    return false;
}

void QueuedWindowLayer::move_focus(WindowState& s, int to, Origin origin) {
    if (to == s.focus || to <= 0) return;
    s.focus = to;
    on_focus(s);
    if (s.open) s.queue.push_back({kSelected, to, -1, origin});
}

void QueuedWindowLayer::select(WindowId w, int control) {
    if (WindowState* s = find(w))
        move_focus(*s, focus_target(s->def, control, s->focus), Origin::Program);
}

void QueuedWindowLayer::redisplay(WindowId w, int control) {
    if (WindowState* s = find(w); s != nullptr && s->open) on_redisplay(*s, control);
}

void QueuedWindowLayer::post(WindowId w, int event) {
    if (WindowState* s = find(w); s != nullptr && s->open) {
        s->queue.push_back({event, 0, -1, Origin::Program});
    }
}

void QueuedWindowLayer::beep() { on_beep(); }

void QueuedWindowLayer::set_caption(WindowId w, std::string_view caption) {
    if (WindowState* s = find(w)) {
        s->caption = std::string(caption);
        if (s->open) on_caption(*s);
    }
}

void QueuedWindowLayer::set_timer(WindowId w, int hundredths) {
    if (WindowState* s = find(w)) {
        s->timer = hundredths > 0 ? hundredths : 0;
        s->timer_due = now_hundredths() + s->timer;
        on_timer_set(*s);
    }
}

void QueuedWindowLayer::add_alert_key(WindowId w, int key_code) {
    if (WindowState* s = find(w)) {
        if (std::find(s->alert_keys.begin(), s->alert_keys.end(), key_code) ==
            s->alert_keys.end()) {
            s->alert_keys.push_back(key_code);
        }
    }
}

int QueuedWindowLayer::focus(WindowId w) const {
    const WindowState* s = find(w);
    return s == nullptr ? 0 : s->focus;
}

namespace {

bool has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

int QueuedWindowLayer::default_button_index(const WindowState& s) const {
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (c.type == ControlType::Button && c.default_button && !c.disabled && !c.hidden) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void QueuedWindowLayer::press(WindowState& s, std::size_t index, int key_code) {
    const Control& c = s.def.controls[index];
    if (can_take_focus(c)) move_focus(s, c.number, Origin::User);
    s.queue.push_back({kAccepted, c.number, key_code, Origin::User});
}

void QueuedWindowLayer::user_mouse(WindowState& s, int code) {
    if (has(s.alert_keys, code)) {
        s.queue.push_back({kAlertKey, 0, code, Origin::User});
    } else {
        set_key_code(code);  // a click on the window's background: recorded, nothing else
    }
}

void QueuedWindowLayer::user_key(WindowState& s, int code) {
    if (has(s.alert_keys, code)) {
        s.queue.push_back({kAlertKey, 0, code, Origin::User});
        return;
    }
    for (const Control& c : s.def.controls) {
        if (c.number > 0 && !c.disabled && !c.hidden && has(c.alert_keys, code)) {
            s.queue.push_back({kAlertKey, c.number, code, Origin::User});
            return;
        }
    }
    set_key_code(code);
    if (focused_takes(s, code)) return;
    if (code == kKeyEnter) {
        int i = index_of(s.def, s.focus);
        if (i >= 0 && s.def.controls[static_cast<std::size_t>(i)].type == ControlType::Button) {
            press(s, static_cast<std::size_t>(i), kKeyEnter);
        } else if (int d = default_button_index(s); d >= 0) {
            press(s, static_cast<std::size_t>(d), kKeyEnter);
        }
    } else if (code == kKeyEscape) {
        user_close(s);
    } else if (code == kKeyTab) {
        move_focus(s, next_in_tab_order(s.def, s.focus), Origin::User);
    } else if (code == kKeyTab + kShift) {
        move_focus(s, previous_in_tab_order(s.def, s.focus), Origin::User);
    }
}

void QueuedWindowLayer::user_letter(WindowState& s, char letter, int code) {
    // A focused entry takes what is typed into it; only with Alt does a letter reach a mnemonic.
    if (const int f = index_of(s.def, s.focus); f >= 0 && (code & (kAlt | kCtrl)) == 0 &&
                                                editable(s, static_cast<std::size_t>(f)) &&
                                                static_cast<unsigned char>(letter) >= 0x20) {
        user_type(s, static_cast<std::size_t>(f), std::string_view(&letter, 1));
        return;
    }
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (c.type == ControlType::Button && !c.disabled && !c.hidden &&
            mnemonic(c.text) == lower) {
            press(s, i, code);
            return;
        }
    }
    // A prompt's letter takes the focus to the control it leads (the next in the tab order); a
    // check box's ticks it, as a click does.
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (c.disabled || c.hidden || c.number <= 0 || mnemonic(c.text) != lower) continue;
        if (c.type == ControlType::Prompt) {
            const int to = next_in_tab_order(s.def, c.number);
            if (to > 0 && to != c.number) {
                move_focus(s, to, Origin::User);
                return;
            }
        } else if (c.type == ControlType::Check) {
            user_tick(s, i, !checked(s, i));
            return;
        }
    }
    user_key(s, code);
}

bool QueuedWindowLayer::user_close(WindowState& s) {
    if (!has_close_box(s.def)) return false;
    s.queue.push_back({kCloseWindow, 0, -1, Origin::User});
    return true;
}

bool QueuedWindowLayer::take_due_timer(WindowState& s) {
    if (s.timer <= 0) return false;
    const long long now = now_hundredths();
    if (s.timer_due > now) return false;
    // However late the loop comes back (a box was open, the machine slept), the program sees
    // one Timer, never a burst of them, and the next comes a whole period after it: a pop-up's
    // reminder every ten seconds does not come again at once, and a countdown that reads the
    // clock shows the right figure at the first tick and counts on from there.
    s.timer_due = now + s.timer;
    for (const QueuedEvent& e : s.queue) {
        if (e.event == kTimer) return false;
    }
    s.queue.push_back({kTimer, 0, -1, Origin::Layer});
    return true;
}

std::string QueuedWindowLayer::shown(const WindowState& s, std::size_t index) const {
    // A check box draws its own box beside its caption.
    if (index < s.def.controls.size() && s.def.controls[index].type == ControlType::Check) {
        return s.def.controls[index].text;
    }
    return screen_text(recorded(s, index));
}

std::string QueuedWindowLayer::shown_caption(const WindowState& s) const {
    return screen_text(s.caption);
}

std::string QueuedWindowLayer::recorded(const WindowState& s, std::size_t index) const {
    if (index >= s.def.controls.size()) return {};
    const Control& c = s.def.controls[index];
    if (c.type == ControlType::Check) return (checked(s, index) ? "[x] " : "[ ] ") + c.text;
    if (c.type == ControlType::Combo) {
        const int k = chosen(s, index);
        return k >= 0 && static_cast<std::size_t>(k) < c.choices.size()
                   ? c.choices[static_cast<std::size_t>(k)]
                   : std::string();
    }
    if (c.type == ControlType::List) return c.text;
    return shown_text(c, s.bound[index], format_);
}

MessageBoxModel QueuedWindowLayer::box_model(int buttons, int default_button) const {
    return message_box_model(buttons, default_button, captions_);
}

MessageBoxModel QueuedWindowLayer::halt_box() const { return halt_box_model(captions_); }

}  // namespace rt::ui
