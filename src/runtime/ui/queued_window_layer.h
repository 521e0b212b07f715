#pragma once
// The part of a window layer that does not depend on a screen: window objects built from their
// definitions, the event queue with posted events, the default handling of CloseWindow and
// CloseDown, focus and tab order, caption, timers, alert keys, mnemonics, the close box, the
// texts a screen shows and the models of the message and halt boxes. A backend only translates
// its native input into the user_* calls below (wait_for_input), draws what the on_* hooks tell
// it, and shows the boxes as modelled here.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/window_layer.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui {

// Who raised an event: the program (post, select) or the user (a click, a key, the close box).
enum class Origin : std::uint8_t { Program, User, Layer };

// Where a key pressed on a screen of native widgets goes, by the control that has the focus.
enum class KeyRoute : std::uint8_t {
    Widget,   // an editable entry's editing key: the widget edits and tells the core its text
    Control,  // a list's, a combo's or a check box's own key: give it to user_key and keep it
              // from the widget, which only shows what it did
    Window,   // any other: user_key, for the window's rules (alert keys, Enter, Escape, Tab)
};

struct QueuedEvent {
    int event = kNoEvent;
    int control = 0;
    int key_code = -1;  // -1: leaves the recorded key code as it is
    Origin origin = Origin::Layer;
};

struct WindowState {
    WindowId id = 0;
    WindowDef def;
    std::vector<const Variable*> bound;  // per control index; null when none
    std::vector<Variable> variables;
    std::vector<ControlState> states;  // per control index
    bool open = false;
    int focus = 0;
    std::string caption;
    int timer = 0;                // hundredths of a second, 0 = none
    long long timer_due = 0;      // in now_hundredths(); meaningful when timer > 0
    std::vector<int> alert_keys;  // the window's own
    std::deque<QueuedEvent> queue;
    QueuedEvent delivered;  // the event the loop body is handling
    long long events = 0;   // delivered since the window was opened
    long open_order = 0;
};

class QueuedWindowLayer : public WindowLayer {
public:
    QueuedWindowLayer();

    void init() override { initialised_ = true; }
    void set_picture_formatter(PictureFormatter f) override { format_ = std::move(f); }
    void set_button_captions(std::vector<std::string> captions) override {
        captions_ = std::move(captions);
    }

    WindowId create(const WindowDef& def, std::vector<Variable> variables) override;
    void open(WindowId w) override;
    void close(WindowId w) override;
    void release(WindowId w) override;

    bool next_event(WindowId w) override;
    int event() const override { return event_; }
    int control() const override { return control_; }
    int key_code() const override { return key_code_; }
    void set_key_code(int code) override { key_code_ = code; }

    void select(WindowId w, int control) override;
    void redisplay(WindowId w, int control = 0) override;
    void post(WindowId w, int event) override;
    void beep() override;

    void set_caption(WindowId w, std::string_view caption) override;
    void set_timer(WindowId w, int hundredths) override;
    void add_alert_key(WindowId w, int key_code) override;
    int focus(WindowId w) const override;

    void set_rows(WindowId w, int list, const RowSource* rows) override;
    void rows_changed(WindowId w, int list) override;
    void set_selection(WindowId w, int list, int row) override;
    int selection(WindowId w, int list) const override;
    int remaining(WindowId w, int entry) const override;

protected:
    // Called with an empty queue of an open window: queue events (or change nothing and be
    // called again). Returns false to end the loop at once; the window is then closed.
    virtual bool wait_for_input(WindowState& s) = 0;

    // The backend's clock, in hundredths of a second: what timers count in.
    virtual long long now_hundredths() const = 0;

    // What the screen shows; all optional.
    virtual void on_open(const WindowState&) {}
    virtual void on_close(const WindowState&, std::string_view /*how*/) {}
    virtual void on_redisplay(const WindowState&, int /*control*/) {}
    virtual void on_focus(const WindowState&) {}
    virtual void on_caption(const WindowState&) {}
    virtual void on_timer_set(WindowState&) {}
    virtual void on_event(const WindowState&, const QueuedEvent&) {}
    virtual void on_beep() {}
    // A list's rows, selection or first row shown have changed (and once as its window opens).
    // A user's change of a combo, a check box or an entry comes as on_redisplay of its control.
    virtual void on_list(const WindowState&, std::size_t /*index*/) {}
    // How many rows list `index` shows at once: what Page up/down move by. By default from its
    // height (list_page_rows); a screen that lays rows out otherwise says its own.
    virtual int list_page(const WindowState& s, std::size_t index) const;

    // Which event comes first when a window opens: OpenWindow (then GainFocus) by default.
    void set_gain_focus_first(bool v) { gain_focus_first_ = v; }

    WindowState* find(WindowId w);
    const WindowState* find(WindowId w) const;
    // The text control `index` of `s` shows now, as a screen draws it (screen_text).
    std::string shown(const WindowState& s, std::size_t index) const;
    // The window's caption as a screen draws it.
    std::string shown_caption(const WindowState& s) const;
    // The value control `index` of `s` shows, whole, blanks included: what a journal records.
    std::string recorded(const WindowState& s, std::size_t index) const;
    // The buttons of a message box, and of the halt box, with the program's captions.
    MessageBoxModel box_model(int buttons, int default_button) const;
    MessageBoxModel halt_box() const;
    // Moves the focus and queues Selected for the control that takes it.
    void move_focus(WindowState& s, int to, Origin origin);

    // What the user's input does, the same on every screen. A key: the window's alert keys, then
    // an enabled control's; Enter presses the focused button, else the default one; Escape is
    // the close box of a window that has one; Tab moves the focus on, Shift+Tab back. A click
    // on the window: AlertKey when it is an alert key, otherwise only recorded.
    void user_key(WindowState& s, int code);
    void user_mouse(WindowState& s, int code);
    // A letter typed (`code` its key code, modifiers included): it presses the enabled button
    // whose mnemonic it is, else a prompt's takes the focus to the control it leads and a check
    // box's ticks it, else it is a key like any other.
    void user_letter(WindowState& s, char letter, int code);
    // The window's close box: CloseWindow when the window has one (has_close_box); false when
    // it has none and nothing happens.
    bool user_close(WindowState& s);
    // The timer of `s` when it has fallen due: queues one Timer, unless one already waits, and
    // counts the next period from now. True when it queued one. Backends call it when their
    // clock or native timer says the due time has come; wait until `s.timer_due` after.
    bool take_due_timer(WindowState& s);
    // The button at `index` pressed: it takes the focus when it can, then Accepted.
    void press(WindowState& s, std::size_t index, int key_code);
    // The index of the enabled, shown default button, or -1.
    int default_button_index(const WindowState& s) const;
    void close_window(WindowState& s, std::string_view how);

    // The controls beyond buttons, by control index. What they show:
    int row_count(const WindowState& s, std::size_t index) const;
    std::string cell(const WindowState& s, std::size_t index, int row, std::size_t column) const;
    bool checked(const WindowState& s, std::size_t index) const;
    int chosen(const WindowState& s, std::size_t index) const;  // -1 = none
    bool editable(const WindowState& s, std::size_t index) const;
    std::string edited_text(const WindowState& s, std::size_t index) const;
    std::size_t edited_length(const WindowState& s, std::size_t index) const;
    // What the user does to them. Each takes the focus for its control as a click does (Selected),
    // then raises the control's event when its value changed: a row clicked (NewSelection; then
    // Accepted with kLeftDoubleClick when `double_click`), the list scrolled (no event), a
    // combo's choice (NewSelection), a check box set (Accepted), an entry's whole new text from
    // a screen that edits it natively or text typed at its cursor (Changed; cut at its length,
    // with a beep when something did not fit). Disabled or hidden controls take none of them.
    void user_row(WindowState& s, std::size_t index, int row, bool double_click);
    void user_scroll(WindowState& s, std::size_t index, int top);
    void user_choose(WindowState& s, std::size_t index, int choice);
    void user_tick(WindowState& s, std::size_t index, bool on);
    void user_text(WindowState& s, std::size_t index, std::string_view text);
    void user_type(WindowState& s, std::size_t index, std::string_view typed);
    // Who acts on key `code` (modifiers included) pressed in `s`: the same keys on every screen.
    KeyRoute key_route(const WindowState& s, int code) const;

private:
    // The focused control's own keys: a list's, a combo's, a check box's, an entry's. True when
    // it took `code`.
    bool focused_takes(WindowState& s, int code);
    // A list's selection set (and scrolled into view); true when it moved.
    bool apply_selection(WindowState& s, std::size_t index, int row);
    bool takes_gesture(WindowState& s, std::size_t index);
    void set_entry(WindowState& s, std::size_t index, EntryEdit e);
    EntryEdit under_edit(const WindowState& s, std::size_t index) const;

    std::map<WindowId, WindowState> windows_;
    WindowId next_id_ = 1;
    long open_counter_ = 0;
    bool initialised_ = false;
    bool gain_focus_first_ = false;
    PictureFormatter format_;
    std::vector<std::string> captions_;
    int event_ = kNoEvent;
    int control_ = 0;
    int key_code_ = 0;
};

}  // namespace rt::ui
