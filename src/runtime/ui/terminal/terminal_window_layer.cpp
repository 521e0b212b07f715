/*
 * Shows the program's windows, message boxes and file chooser on a text terminal through curses,
 * and turns keys and mouse reports into the user actions of the base class. The callbacks for
 * changes to a window mostly just set dirty_; the redraw comes when wait_for_input next runs,
 * which then sleeps in poll and hands each key read to handle_key. Drawing fills a fresh Canvas,
 * and show() sends the terminal only what differs from on_screen_, the last canvas shown. Message
 * boxes and the file chooser run loops of their own over the current window and leave dirty_ set
 * so that it is drawn again. The session must have been entered before anything is drawn or read.
 */
#include "runtime/ui/terminal/terminal_window_layer.h"

#include <curses.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <optional>

#include "runtime/text/cp1252.h"
#include "runtime/text/utf8.h"
#include "runtime/ui/queued_window_layer.h"
#include "runtime/ui/terminal/canvas.h"
#include "runtime/ui/terminal/layout.h"
#include "runtime/ui/terminal/terminal_session.h"
#include "runtime/ui/terminal/terminfo.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::terminal {

namespace {

// Monotonic, so a change of the system's date neither fires a timer early nor holds it back.
// Timers and keyboard waits both count from this clock, so their values can be compared.
long long now_milliseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// kRed is not handled here: curses takes colour as a pair number, which show() passes beside these
// attributes.
attr_t curses_attr(std::uint8_t a) {
    attr_t out = A_NORMAL;
    if ((a & kBold) != 0) out |= A_BOLD;
    if ((a & kReverse) != 0) out |= A_REVERSE;
    if ((a & kUnderline) != 0) out |= A_UNDERLINE;
    if ((a & kDim) != 0) out |= A_DIM;
    return out;
}

// Copies to the screen the cells that differ from what it shows (`before`): a countdown tick
// changes a few digits, and the library's work grows with what it is given.
void show(const Canvas& canvas, const Canvas& before) {
    for (int r = 0; r < canvas.height(); ++r) {
        int c = 0, last = 0;
        if (!canvas.changed_columns(before, r, c, last)) continue;
        while (c <= last) {
            const std::uint8_t a = canvas.at(r, c).attr;
            std::string run;
            int start = c;
            // The cell at `start` has the attribute `a` by definition, so each run holds at least
            // one cell and the outer loop always moves on. Cells of one attribute go out as a
            // single string.
            while (c <= last && canvas.at(r, c).attr == a) {
                text::utf8::append(run, canvas.at(r, c).ch);
                ++c;
            }
            // Pair 1 is the red on the default background set up when the session was first
            // entered. Without colours the text keeps pair 0 and its other attributes.
            const short pair = (a & kRed) != 0 && session::colours() ? 1 : 0;
            attr_set(curses_attr(a), pair, nullptr);
            mvaddstr(r, start, run.c_str());
        }
    }
    attr_set(A_NORMAL, 0, nullptr);
    wnoutrefresh(stdscr);
    doupdate();
}

// Interrupted means a signal cut the wait short; Gone means that the keyboard can no longer be
// read, and callers then stop waiting.
enum class Wait { Input, Timeout, Interrupted, Gone };

// Waits for the keyboard at most `milliseconds` (-1: for ever), without spending anything
// meanwhile.
Wait wait_for_keyboard(long long milliseconds) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // The cap of a minute keeps the cast within an int. A timer due in 150,000 ms therefore gets a
    // Timeout after 60,000, which does not mean it is due: the caller has to check the timer
    // itself.
    const int timeout =
        milliseconds < 0 ? -1 : static_cast<int>(std::min<long long>(milliseconds, 60'000));
    const int r = ::poll(&p, 1, timeout);
    if (r < 0) return errno == EINTR ? Wait::Interrupted : Wait::Gone;
    if (r == 0) return Wait::Timeout;
    // Tested before anything else in revents: when a hang-up comes together with unread bytes,
    // those are read first and Gone is reported by a later call.
    if ((p.revents & POLLIN) != 0) return Wait::Input;
    return Wait::Gone;
}

// A key as read: its code and whether Alt (Escape first) came with it.
struct Key {
    int code = ERR;
    bool alt = false;
};

// Never blocks, because the session puts stdscr in nodelay mode: no value means that nothing is
// left to read. Callers loop on it until then.
std::optional<Key> read_key() {
    int k = wgetch(stdscr);
    if (k == ERR) return std::nullopt;
    if (k == 27) {
        // Alt arrives as Escape followed at once by the key. If nothing follows, it was the Escape
        // key itself, returned below as 27 without `alt`.
        const int next = wgetch(stdscr);
        if (next != ERR) return Key{next, true};
    }
    return Key{k, false};
}

// The session turns off the translation of carriage return to newline, so Enter normally comes as
// '\r'. The keypad's Enter may have a code of its own.
bool is_enter(int k) { return k == '\r' || k == '\n' || k == KEY_ENTER; }

// A mouse report as our key code: the button, a double click, and the modifiers held.
int mouse_code(mmask_t b) {
    // Double clicks are tested after single ones so that they win if a report carries both. A
    // report with no click in it gives 0 before the modifiers are added, so a modifier alone never
    // looks like a button.
    int code = 0;
    if ((b & BUTTON1_CLICKED) != 0) code = kLeftClick;
    if ((b & BUTTON3_CLICKED) != 0) code = kRightClick;
    if ((b & BUTTON2_CLICKED) != 0) code = kCentreClick;
    if ((b & BUTTON1_DOUBLE_CLICKED) != 0) code = kLeftDoubleClick;
    if ((b & BUTTON3_DOUBLE_CLICKED) != 0) code = kRightDoubleClick;
    if ((b & BUTTON2_DOUBLE_CLICKED) != 0) code = kCentreDoubleClick;
    if (code == 0) return 0;
    if ((b & BUTTON_SHIFT) != 0) code += kShift;
    if ((b & BUTTON_CTRL) != 0) code += kCtrl;
    if ((b & BUTTON_ALT) != 0) code += kAlt;
    return code;
}

class TerminalWindowLayer final : public QueuedWindowLayer {
public:
    int message_box(std::string_view text, std::string_view caption, Icon icon, int buttons,
                    int default_button, int /*style*/) override {
        const MessageBoxModel m = box_model(buttons, default_button);
        BoxView box{std::string(caption), std::string(text), icon, m.buttons, 0};
        // The box starts with its default button focused, so that Enter alone gives the default
        // answer. If no button has that value, the first keeps the focus.
        for (std::size_t i = 0; i < m.buttons.size(); ++i) {
            if (m.buttons[i].value == m.default_button) box.focused = i;
        }
        return run_box(box, m.cancel_shown, m.default_button);
    }

    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override {
        if (!session::enter()) return std::nullopt;
        PathPrompt prompt;
        prompt.title = request.title;
        for (const FileFilter& f : request.filters) prompt.filters.push_back(f.label);
        const std::u8string folder = request.folder.u8string();
        // The prompt works in Windows-1252. A folder name that cannot be converted is shown with
        // its raw bytes instead of stopping the choice.
        prompt.folder = text::from_utf8(std::string(folder.begin(), folder.end()))
                            .value_or(request.folder.string());
        if (prompt.folder.empty()) prompt.folder = ".";
        prompt.text = request.name;
        prompt.cursor = prompt.text.size();
        std::optional<std::filesystem::path> answer;
        for (bool done = false; !done;) {
            draw_prompt(prompt);
            // With the keyboard gone the loop ends with `answer` still empty, the same result as
            // Escape.
            if (wait_for_keyboard(-1) == Wait::Gone) break;
            while (auto key = read_key()) {
                const int k = key->code;
                if (k == KEY_RESIZE) resized();
                // Enter and Escape are tested before the editing keys and typed text, and `done`
                // also ends the inner loop, so keys typed after the answer stay unread for
                // whatever comes next.
                if (is_enter(k)) {
                    answer = chosen_path(request, text::to_utf8(prompt.text));
                    done = true;
                } else if (k == 27 && !key->alt) {
                    done = true;
                } else if (const int code = editing_key(k); code != 0) {
                    EntryEdit e = entry_key({prompt.text, prompt.cursor, false}, code);
                    prompt.text = std::move(e.text);
                    prompt.cursor = e.cursor;
                } else if (auto typed = typed_text(k)) {
                    EntryEdit e = entry_typed({prompt.text, prompt.cursor, false}, *typed, 1024);
                    prompt.text = std::move(e.text);
                    prompt.cursor = e.cursor;
                }
                if (done) break;
            }
        }
        // The prompt is still on the screen; the next wait for input draws the window over it.
        dirty_ = true;
        return answer;
    }

protected:
    void show_halt_box(std::string_view message) override {
        const MessageBoxModel m = halt_box();
        BoxView box{std::string(kHaltCaption), std::string(message), Icon::Stop, m.buttons, 0};
        // The answer does not matter: the box only has to be acknowledged, or the keyboard lost,
        // before the terminal is given back.
        run_box(box, m.cancel_shown, m.default_button);
        session::leave();
    }

    // One round of the event loop for window `s`: draw if needed, fire a due timer, otherwise
    // sleep and handle what was typed. False means that the terminal cannot be used or is gone;
    // true can also mean that nothing happened.
    bool wait_for_input(WindowState& s) override {
        if (!session::enter()) return false;
        // Another window than last time now has the screen, so it must be drawn even if nothing in
        // it changed.
        if (shown_ != s.id) {
            shown_ = s.id;
            dirty_ = true;
        }
        if (dirty_) draw(&s, nullptr);
        // Looked at before the keyboard, so a due timer is served without sleeping first.
        if (take_due_timer(s)) return true;
        const long long now = now_milliseconds();
        // timer_due is in hundredths of a second: 12,345 with the clock at 123,400 ms leaves 50 ms
        // to wait. The floor of 0 matters for an overdue timer, since a negative value would mean
        // waiting for ever.
        switch (wait_for_keyboard(s.timer > 0 ? std::max(0LL, s.timer_due * 10 - now) : -1)) {
            case Wait::Gone:
                return false;
            case Wait::Timeout:
                return true;
            // A change of the terminal's size arrives as a signal that interrupts the poll, and
            // curses then reports it as KEY_RESIZE. The keys must therefore be read after an
            // interruption too.
            case Wait::Interrupted:
            case Wait::Input:
                break;
        }
        while (auto key = read_key()) handle_key(s, *key);
        return true;
    }

    void on_open(const WindowState& s) override {
        // The layout is worked out once here and kept until the window closes; only a resize works
        // it out again.
        layouts_[s.id] = fit_to_screen(s.def, lay_out(s.def), COLS, LINES);
        scroll_[s.id] = 0;
        dirty_ = true;
    }
    void on_close(const WindowState& s, std::string_view) override {
        layouts_.erase(s.id);
        scroll_.erase(s.id);
        if (shown_ == s.id) shown_ = 0;
        dirty_ = true;
        // Nothing stays on the screen of a window that has gone, even when the next thing to
        // show is some time away (the rest of a long agenda).
        if (session::active()) draw(nullptr, nullptr);
    }
    // This and the next callbacks draw nothing themselves, so many changes made between two waits
    // cost a single redraw.
    void on_redisplay(const WindowState&, int) override { dirty_ = true; }
    void on_focus(const WindowState&) override { dirty_ = true; }
    void on_caption(const WindowState&) override { dirty_ = true; }
    void on_list(const WindowState&, std::size_t) override { dirty_ = true; }
    // The page follows the height the list really got on this screen, which fit_to_screen may have
    // reduced. control_view fetches rows by the same number. A window with no layout here falls
    // back on the base class.
    int list_page(const WindowState& s, std::size_t index) const override {
        const auto it = layouts_.find(s.id);
        if (it != layouts_.end()) {
            for (const PlacedControl& p : it->second.controls) {
                if (p.index == index) return list_rows(p);
            }
        }
        return QueuedWindowLayer::list_page(s, index);
    }
    long long now_hundredths() const override { return now_milliseconds() / 10; }
    // Outside full-screen mode curses must not be used, so the bell character is written straight
    // to the output.
    void on_beep() override {
        if (session::active()) {
            ::beep();
        } else {
            (void)!::write(STDOUT_FILENO, "\a", 1);
        }
    }

private:
    // The library keeps what it can of the old screen; ours is drawn again whole.
    void resized() {
        on_screen_ = Canvas(0, 0);
        dirty_ = true;
        // A window with a list takes the room the terminal now has.
        for (auto& [id, layout] : layouts_) {
            if (const WindowState* s = find(id)) {
                layout = fit_to_screen(s->def, lay_out(s->def), COLS, LINES);
            }
        }
    }

    // Draws the window, if any, and then the box, if any, over it. With both null the screen is
    // cleared.
    void draw(const WindowState* s, const BoxView* box) {
        Canvas canvas(COLS, LINES);
        too_small_ = false;
        if (s != nullptr && s->open) {
            const auto it = layouts_.find(s->id);
            if (it != layouts_.end()) {
                const WindowLayout& l = it->second;
                int row = 0, col = 0;
                if (place(s->def, l, canvas.width(), canvas.height(), row, col)) {
                    WindowView view{shown_caption(*s), s->focus, {}, scroll_[s->id], {}};
                    for (std::size_t i = 0; i < s->def.controls.size(); ++i) {
                        view.shown.push_back(shown(*s, i));
                        view.controls.push_back(control_view(*s, i));
                    }
                    draw_window(canvas, row, col, s->def, l, view);
                    // Kept for the mouse: a click comes in screen coordinates and is matched to
                    // controls from this origin plus the layout's inset.
                    origin_row_ = row;
                    origin_col_ = col;
                } else {
                    draw_too_small(canvas, l.width, l.height);
                    too_small_ = true;
                }
            }
        }
        // When the window did not fit, its message stays alone on the screen; a box would cover
        // it.
        if (box != nullptr && !too_small_) {
            const BoxLayout l = lay_out_box(*box, canvas.width());
            if (l.width <= canvas.width() && l.height <= canvas.height()) {
                draw_box(canvas, (canvas.height() - l.height) / 2, (canvas.width() - l.width) / 2,
                         *box, l);
            } else {
                draw_too_small(canvas, l.width, l.height);
                too_small_ = true;
            }
        }
        show(canvas, on_screen_);
        on_screen_ = std::move(canvas);
        dirty_ = false;
    }

    // Gathers what the drawing code needs beyond the control's text. Fields that do not apply keep
    // their defaults, such as a cursor of -1 for a control that cannot be edited.
    ControlView control_view(const WindowState& s, std::size_t i) const {
        ControlView v;
        const Control& c = s.def.controls[i];
        if (c.type == ControlType::Check) v.checked = checked(s, i);
        if (editable(s, i)) {
            v.cursor = static_cast<int>(s.states[i].cursor);
        }
        if (c.type == ControlType::List) {
            v.count = row_count(s, i);
            v.selected = s.states[i].selected;
            v.top = s.states[i].top;
            // Only the rows on the page are asked for.
            const int end = std::min(v.count, v.top + list_page(s, i));
            // `end` stops at the last row: with 50 rows, top at 40 and a page of 15, rows 40 to 49
            // are fetched and no more.
            for (int r = v.top; r < end; ++r) {
                std::vector<std::string> cells;
                for (std::size_t k = 0; k < c.columns.size(); ++k)
                    cells.push_back(cell(s, i, r, k));
                v.rows.push_back(std::move(cells));
            }
        }
        return v;
    }

    // The chooser's own drawing: the current window first, if it fits, then the prompt over it. A
    // window that does not fit is simply left out, as the prompt can still be used.
    void draw_prompt(const PathPrompt& prompt) {
        Canvas canvas(COLS, LINES);
        const WindowState* under = shown_ != 0 ? find(shown_) : nullptr;
        if (under != nullptr && under->open) {
            const auto it = layouts_.find(under->id);
            int row = 0, col = 0;
            if (it != layouts_.end() &&
                place(under->def, it->second, canvas.width(), canvas.height(), row, col)) {
                WindowView view{shown_caption(*under), under->focus, {}, scroll_[under->id], {}};
                for (std::size_t i = 0; i < under->def.controls.size(); ++i) {
                    view.shown.push_back(shown(*under, i));
                    view.controls.push_back(control_view(*under, i));
                }
                draw_window(canvas, row, col, under->def, it->second, view);
            }
        }
        draw_path_prompt(canvas, prompt, canvas.width());
        show(canvas, on_screen_);
        on_screen_ = std::move(canvas);
    }

    // The core's code of a key that edits or moves through a control; 0 for any other.
    static int editing_key(int k) {
        switch (k) {
            case KEY_UP:
                return kKeyUp;
            case KEY_DOWN:
                return kKeyDown;
            case KEY_LEFT:
                return kKeyLeft;
            case KEY_RIGHT:
                return kKeyRight;
            case KEY_PPAGE:
                return kKeyPageUp;
            case KEY_NPAGE:
                return kKeyPageDown;
            case KEY_HOME:
                return kKeyHome;
            case KEY_END:
                return kKeyEnd;
            case KEY_DC:
                return kKeyDelete;
            // Depending on the terminal, the Backspace key arrives as the curses code, as 127 or
            // as 8.
            case KEY_BACKSPACE:
            case 127:
            case 8:
                return kKeyBackspace;
            default:
                return 0;
        }
    }

    // A printable character typed, as Windows-1252: the terminal sends UTF-8, a sequence of
    // several bytes for an accented letter. Nothing for a control character or a character
    // Windows-1252 cannot hold.
    static std::optional<std::string> typed_text(int k) {
        // Codes above 0xFF are curses' function keys, not bytes of text.
        if (k < 0x20 || k > 0xFF || k == 0x7F) return std::nullopt;
        std::string utf8(1, static_cast<char>(k));
        // The first byte tells the length of the sequence. For é the terminal sends C3 A9: C3 asks
        // for two bytes, A9 is accepted as a continuation byte, and the result is the single byte
        // E9.
        const std::size_t want = k >= 0xF0 ? 4 : k >= 0xE0 ? 3 : k >= 0xC0 ? 2 : 1;
        while (utf8.size() < want) {
            const int next = wgetch(stdscr);
            if (next == ERR || (next & 0xC0) != 0x80) break;
            utf8 += static_cast<char>(next);
        }
        auto cp = text::from_utf8(utf8);
        if (!cp || cp->empty()) return std::nullopt;
        return cp;
    }

    // Whether the focused control takes the arrows and the editing keys itself.
    bool focused_control_edits(const WindowState& s) const {
        const int i = index_of(s.def, s.focus);
        if (i < 0) return false;
        const auto index = static_cast<std::size_t>(i);
        switch (s.def.controls[index].type) {
            case ControlType::List:
            case ControlType::Combo:
            case ControlType::Check:
                return true;
            default:
                return editable(s, index);
        }
    }

    // Whatever a key does, nothing happens on a screen too small to show it.
    void handle_key(WindowState& s, const Key& key) {
        // Comes before the too_small_ test, since enlarging the terminal is the way out of that
        // state.
        if (key.code == KEY_RESIZE) {
            resized();
            return;
        }
        if (too_small_) return;
        if (key.code == KEY_MOUSE) {
            handle_mouse(s);
            return;
        }
        // A window the keyboard can do nothing in (the pop-up) takes any key as a click on it.
        if (first_focus(s.def) == 0 &&
            std::find(s.alert_keys.begin(), s.alert_keys.end(), kLeftClick) != s.alert_keys.end()) {
            user_mouse(s, kLeftClick);
            return;
        }
        const int k = key.code;
        if (const int code = editing_key(k); code != 0 && focused_control_edits(s)) {
            user_key(s, code);
            return;
        }
        // Alt is left out so that shortcuts still work from inside an entry. Escape, Tab and Enter
        // are control characters, which typed_text refuses, so they go on to the tests below; a
        // space is typed here and never reaches the button test.
        if (const int i = index_of(s.def, s.focus);
            !key.alt && i >= 0 && editable(s, static_cast<std::size_t>(i))) {
            if (auto typed = typed_text(k)) {
                user_type(s, static_cast<std::size_t>(i), *typed);
                return;
            }
        }
        if (k == 27) {
            user_key(s, kKeyEscape);
        } else if (k == '\t') {
            user_key(s, kKeyTab);
        } else if (k == KEY_BTAB) {
            user_key(s, kKeyTab + kShift);
        } else if (is_enter(k)) {
            user_key(s, kKeyEnter);
        } else if (k >= KEY_F(1) && k <= KEY_F(12)) {
            user_key(s, kKeyF1 + (k - KEY_F(1)));
        } else if (k == KEY_LEFT || k == KEY_RIGHT) {
            int& scroll = scroll_[s.id];
            // Four columns a step, kept between 0 and 200: three presses to the right from 0 give
            // 12, and a press to the left at 0 stays there.
            scroll = std::max(0, std::min(scroll + (k == KEY_LEFT ? -4 : 4), 200));
            dirty_ = true;
        } else if (k == ' ') {
            const int i = index_of(s.def, s.focus);
            if (i >= 0 && s.def.controls[static_cast<std::size_t>(i)].type == ControlType::Button) {
                press(s, static_cast<std::size_t>(i), ' ');
            } else {
                user_key(s, kKeySpace);  // ticks a check box, steps a combo round
            }
        } else if (k > 0 && k < 256) {
            // The letter goes on in two forms, as typed and as a key code: Alt+a gives 'a' and 'A'
            // + kAlt.
            const int upper = std::toupper(k);
            user_letter(s, static_cast<char>(k), upper + (key.alt ? kAlt : 0));
        }
    }

    void handle_mouse(WindowState& s) {
        MEVENT e{};
        if (getmouse(&e) != OK) return;
        const int code = mouse_code(e.bstate);
        if (code == 0) return;
        // A double click elsewhere than on a list's row goes on to the end and is reported as a
        // plain mouse event.
        if (code == kLeftDoubleClick) {
            // A double click on a list's row: the program's "modify".
            if (auto hit = list_row_at(s, e.y, e.x)) {
                user_row(s, hit->first, hit->second, true);
                return;
            }
        }
        // A window that has asked for left clicks gets them itself, even on a control; otherwise
        // the click works the control under it.
        if (code == kLeftClick &&
            std::find(s.alert_keys.begin(), s.alert_keys.end(), code) == s.alert_keys.end()) {
            const auto it = layouts_.find(s.id);
            if (it != layouts_.end()) {
                const WindowLayout& l = it->second;
                for (const PlacedControl& p : l.controls) {
                    const Control& c = s.def.controls[p.index];
                    // From here `r` and `x` are the control's top left corner on the screen, as
                    // the mouse counts.
                    const int r = origin_row_ + l.inset_y + p.row;
                    const int x = origin_col_ + l.inset_x + p.col;
                    if (c.disabled || c.hidden || e.x < x || e.x >= x + p.width) continue;
                    // The top frame and the headings take the rows r and r + 1, and the bottom
                    // frame takes the last one. With r = 4 and top = 10, a click at y = 7 means
                    // row 11.
                    if (c.type == ControlType::List && e.y > r + 1 && e.y < r + p.height - 1) {
                        user_row(s, p.index, s.states[p.index].top + (e.y - r - 2), false);
                        return;
                    }
                    if (e.y != r) continue;
                    if (c.type == ControlType::Button) {
                        press(s, p.index, code);
                        return;
                    }
                    if (c.type == ControlType::Check) {
                        user_tick(s, p.index, !checked(s, p.index));
                        return;
                    }
                    if (c.type == ControlType::Combo && !c.choices.empty()) {
                        const int n = static_cast<int>(c.choices.size());
                        // A combo does not open: each click steps to the next choice and goes
                        // round, so with three choices the one after index 2 is index 0.
                        user_choose(s, p.index, (chosen(s, p.index) + 1) % n);
                        return;
                    }
                    if (editable(s, p.index)) {
                        move_focus(s, c.number, Origin::User);
                        return;
                    }
                }
            }
        }
        user_mouse(s, code);
    }

    // The list and row under a screen position, by the same geometry as the single click in
    // handle_mouse; a change to how lists are framed must reach both. Nothing on the frame, on the
    // headings or on a disabled or hidden list.
    std::optional<std::pair<std::size_t, int>> list_row_at(const WindowState& s, int y,
                                                           int x) const {
        const auto it = layouts_.find(s.id);
        if (it == layouts_.end()) return std::nullopt;
        const WindowLayout& l = it->second;
        for (const PlacedControl& p : l.controls) {
            const Control& c = s.def.controls[p.index];
            if (c.type != ControlType::List || c.disabled || c.hidden) continue;
            const int r = origin_row_ + l.inset_y + p.row;
            const int left = origin_col_ + l.inset_x + p.col;
            if (x >= left && x < left + p.width && y > r + 1 && y < r + p.height - 1) {
                return std::pair{p.index, s.states[p.index].top + (y - r - 2)};
            }
        }
        return std::nullopt;
    }

    // A modal box over the current window: waits for the keyboard only, so costs nothing
    // while it is open.
    int run_box(BoxView& box, bool cancel_shown, int fallback) {
        if (!session::enter()) return fallback;
        const WindowState* under = shown_ != 0 ? find(shown_) : nullptr;
        const std::size_t n = box.buttons.size();
        std::optional<int> answer;
        while (!answer) {
            draw(under, &box);
            const Wait w = wait_for_keyboard(-1);
            if (w == Wait::Gone) return fallback;
            while (auto key = read_key()) {
                const int k = key->code;
                if (k == KEY_RESIZE) resized();
                // While the box cannot be seen, no key may answer it. Skipping when there are no
                // buttons also keeps the modulo below from dividing by zero.
                if (k == KEY_RESIZE || too_small_ || n == 0) continue;
                if (k == '\t' || k == KEY_RIGHT) {
                    box.focused = (box.focused + 1) % n;
                } else if (k == KEY_BTAB || k == KEY_LEFT) {
                    // `n` is added before subtracting because the index is unsigned: with three
                    // buttons, going back from 0 gives (0 + 3 - 1) % 3 = 2.
                    box.focused = (box.focused + n - 1) % n;
                } else if (is_enter(k) || k == ' ') {
                    answer = box.buttons[box.focused].value;
                } else if (k == 27 && !key->alt) {
                    // Without a Cancel button Escape is ignored, and the box stays until a button
                    // is chosen.
                    if (cancel_shown) answer = kCancel;
                } else if (k > 0 && k < 256) {
                    const auto letter = static_cast<char>(std::tolower(k));
                    // Compared in lower case, so Shift or Caps Lock makes no difference. If two
                    // buttons share a letter, the later one wins.
                    for (const auto& b : box.buttons) {
                        if (mnemonic(b.caption) == letter) answer = b.value;
                    }
                }
                if (answer) break;
            }
        }
        dirty_ = true;
        return *answer;
    }

    // One entry for each open window, added in on_open and erased in on_close.
    std::map<WindowId, WindowLayout> layouts_;
    std::map<WindowId, int> scroll_;
    // What the terminal shows now, as far as show() knows. It must be replaced after each drawing,
    // or the next comparison would leave old cells on the screen.
    Canvas on_screen_{0, 0};
    // The window last given to wait_for_input, 0 for none; boxes and the file chooser are drawn
    // over it.
    WindowId shown_ = 0;
    bool dirty_ = true;
    // Set by the last draw(): keys are ignored while it holds.
    bool too_small_ = false;
    int origin_row_ = 0, origin_col_ = 0;
};

}  // namespace

// Both ends must be a terminal, since keys are read from one and the screen is written to the
// other; a redirected input or output rules this layer out.
bool usable() {
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1 &&
           terminfo::can_move_cursor();
}

std::unique_ptr<WindowLayer> make_window_layer() { return std::make_unique<TerminalWindowLayer>(); }

// The class is local to this source, so other code cannot name it in a cast of its own and has to
// ask here.
bool is_terminal_layer(const WindowLayer& layer) noexcept {
    return dynamic_cast<const TerminalWindowLayer*>(&layer) != nullptr;
}

}  // namespace rt::ui::terminal
