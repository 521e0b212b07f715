// The core's part of lists, combos, check boxes and editable entries: their state, the user's
// gestures and keys on them, and what they write back into the program's variables. The rules
// themselves are in controls.*; this applies them to a window and raises the events.

#include <algorithm>
#include <cstdint>

#include "runtime/ui/queued_window_layer.h"

namespace rt::ui {

namespace {

// The bounds test comes first, so the user_* calls below may be handed an index that no control
// has. They index controls, states and bound freely once this has returned true.
bool is(const WindowState& s, std::size_t index, ControlType type) {
    return index < s.def.controls.size() && s.def.controls[index].type == type;
}

// A combo's or a check box's variable as a number: LONG or BYTE.
std::int32_t read_number(const Variable* v) {
    // -1 stands for no usable number. checked() reads it as unticked and chosen() as no choice, so
    // a control without a bound variable needs no case of its own.
    if (v == nullptr || v->address == nullptr) return -1;
    if (v->type == Variable::Type::Long) return *static_cast<const std::int32_t*>(v->address);
    if (v->type == Variable::Type::Byte) return *static_cast<const std::uint8_t*>(v->address);
    return -1;
}

// False means nothing was stored. user_choose and user_tick then neither redraw nor queue an
// event, so the program never hears of a change its variable did not take.
bool write_number(const Variable* v, std::int32_t value) {
    if (v == nullptr || !v->writable || v->address == nullptr) return false;
    void* p = const_cast<void*>(v->address);
    if (v->type == Variable::Type::Long) {
        *static_cast<std::int32_t*>(p) = value;
    } else if (v->type == Variable::Type::Byte) {
        *static_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(value);
    } else {
        return false;
    }
    return true;
}

// The whole code is compared, so a key with a modifier added to it does not match. Left, Right and
// Space are left out because a list does not move by them; callers that want them add them.
bool is_navigation(int code) {
    switch (code) {
        case kKeyUp:
        case kKeyDown:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyHome:
        case kKeyEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

int QueuedWindowLayer::list_page(const WindowState& s, std::size_t index) const {
    return list_page_rows(s.def.controls[index]);
}

int QueuedWindowLayer::row_count(const WindowState& s, std::size_t index) const {
    if (index >= s.states.size() || s.states[index].rows == nullptr) return 0;
    const std::size_t n = s.states[index].rows->row_count();
    // The count is capped at 2147483647 before the cast, because a larger one would not fit an int
    // and could come out negative.
    return static_cast<int>(std::min<std::size_t>(n, 0x7FFFFFFF));
}

std::string QueuedWindowLayer::cell(const WindowState& s, std::size_t index, int row,
                                    std::size_t column) const {
    // This test also covers a list without a row source: its row_count is 0, so no row passes, and
    // the pointer used below is never null.
    if (row < 0 || row >= row_count(s, index)) return {};
    if (column >= s.def.controls[index].columns.size()) return {};
    return s.states[index].rows->cell(static_cast<std::size_t>(row), column);
}

// Any positive value counts as ticked. A variable holding 2 shows a tick, and user_tick with `on`
// then leaves the 2 as it is.
bool QueuedWindowLayer::checked(const WindowState& s, std::size_t index) const {
    return index < s.bound.size() && read_number(s.bound[index]) > 0;
}

// The variable holds a zero-based position. With three choices 0 to 2 are returned as they are,
// while 3 or a negative value gives -1. It is read afresh each time, so a value the program has
// just assigned counts at once.
int QueuedWindowLayer::chosen(const WindowState& s, std::size_t index) const {
    if (index >= s.bound.size()) return -1;
    const std::int32_t k = read_number(s.bound[index]);
    const auto n = static_cast<std::int32_t>(s.def.controls[index].choices.size());
    return k >= 0 && k < n ? k : -1;
}

// edited_length, edited_text and set_entry dereference the bound variable on the strength of this
// test, so it has to come before any of that work.
bool QueuedWindowLayer::editable(const WindowState& s, std::size_t index) const {
    return index < s.def.controls.size() &&
           is_editable_entry(s.def.controls[index], s.bound[index]);
}

std::size_t QueuedWindowLayer::edited_length(const WindowState& s, std::size_t index) const {
    return editable(s, index) ? entry_length(s.def.controls[index], *s.bound[index]) : 0;
}

std::string QueuedWindowLayer::edited_text(const WindowState& s, std::size_t index) const {
    return editable(s, index) ? entry_text(*s.bound[index], edited_length(s, index))
                              : std::string();
}

EntryEdit QueuedWindowLayer::under_edit(const WindowState& s, std::size_t index) const {
    // The variable keeps no trace of blanks typed at the end: those before the cursor are the
    // user's, so that a word typed after a blank does not join the one before it.
    EntryEdit e{edited_text(s, index), s.states[index].cursor, false};
    // The cursor is held to the entry's length so that padding cannot outgrow the variable. With
    // length 10, text AB and cursor 4, the text becomes AB and two blanks.
    const std::size_t cursor = std::min(e.cursor, edited_length(s, index));
    if (e.text.size() < cursor) e.text.resize(cursor, ' ');
    return e;
}

// The result tells only whether the selection moved. A change of the first row shown alone still
// redraws the list but returns false, so callers queue no NewSelection for it.
bool QueuedWindowLayer::apply_selection(WindowState& s, std::size_t index, int row) {
    ControlState& st = s.states[index];
    const int count = row_count(s, index);
    const int selected = list_clamped(count, row);
    const int top = list_top(count, selected, st.top, list_page(s, index));
    if (selected == st.selected && top == st.top) return false;
    const bool moved = selected != st.selected;
    st.selected = selected;
    st.top = top;
    // On a closed window only the state is kept; open() calls on_list for each list, which draws
    // it then.
    if (s.open) on_list(s, index);
    return moved;
}

// The pointer itself is kept, not the rows, so the source must stay alive until it is replaced or
// the window is released. A null source makes the list empty.
void QueuedWindowLayer::set_rows(WindowId w, int list, const RowSource* rows) {
    WindowState* s = find(w);
    const int i = s == nullptr ? -1 : index_of(s->def, list);
    if (i < 0 || !is(*s, static_cast<std::size_t>(i), ControlType::List)) return;
    s->states[static_cast<std::size_t>(i)].rows = rows;
    rows_changed(w, list);
}

// Redraws an open list even when selection and first row stay the same, since the cells may hold
// new text. No event is queued, even if the selection had to move because rows went away.
void QueuedWindowLayer::rows_changed(WindowId w, int list) {
    WindowState* s = find(w);
    const int i = s == nullptr ? -1 : index_of(s->def, list);
    if (i < 0 || !is(*s, static_cast<std::size_t>(i), ControlType::List)) return;
    const auto index = static_cast<std::size_t>(i);
    ControlState& st = s->states[index];
    const int count = row_count(*s, index);
    // The selection is clamped before the first row is worked out, because list_top needs a row
    // that still exists.
    st.selected = list_clamped(count, st.selected);
    st.top = list_top(count, st.selected, st.top, list_page(*s, index));
    if (s->open) on_list(*s, index);
}

void QueuedWindowLayer::set_selection(WindowId w, int list, int row) {
    WindowState* s = find(w);
    const int i = s == nullptr ? -1 : index_of(s->def, list);
    if (i < 0 || !is(*s, static_cast<std::size_t>(i), ControlType::List)) return;
    // The result is dropped on purpose of the rule that only the user's moves raise NewSelection;
    // a selection set by the program is silent.
    apply_selection(*s, static_cast<std::size_t>(i), row < 0 ? -1 : row);
}

int QueuedWindowLayer::selection(WindowId w, int list) const {
    const WindowState* s = find(w);
    const int i = s == nullptr ? -1 : index_of(s->def, list);
    if (i < 0 || !is(*s, static_cast<std::size_t>(i), ControlType::List)) return -1;
    return s->states[static_cast<std::size_t>(i)].selected;
}

int QueuedWindowLayer::remaining(WindowId w, int entry) const {
    const WindowState* s = find(w);
    const int i = s == nullptr ? -1 : index_of(s->def, entry);
    if (i < 0 || !editable(*s, static_cast<std::size_t>(i))) return 0;
    const auto index = static_cast<std::size_t>(i);
    // Counted from the variable, so blanks typed at the end do not use up room yet: AB in an entry
    // of 10 leaves 8, with or without blanks after it. The subtraction is unsigned and needs the
    // text to be no longer than the entry.
    return static_cast<int>(edited_length(*s, index) - edited_text(*s, index).size());
}

// True means the control may act, even if it is of a kind that cannot take the focus. Callers run
// this before queueing their own event, so the program gets Selected ahead of NewSelection,
// Accepted or Changed.
bool QueuedWindowLayer::takes_gesture(WindowState& s, std::size_t index) {
    if (index >= s.def.controls.size()) return false;
    const Control& c = s.def.controls[index];
    if (c.disabled || c.hidden) return false;
    if (can_take_focus(c)) move_focus(s, c.number, Origin::User);
    return true;
}

void QueuedWindowLayer::user_row(WindowState& s, std::size_t index, int row, bool double_click) {
    if (!is(s, index, ControlType::List) || !takes_gesture(s, index)) return;
    const int number = s.def.controls[index].number;
    if (row < 0 || row >= row_count(s, index)) return;  // a click below the last row
    // Clicking the row already selected queues no NewSelection, but a double click on it still
    // queues Accepted below.
    if (apply_selection(s, index, row)) {
        s.queue.push_back({kNewSelection, number, kLeftClick, Origin::User});
    }
    if (double_click) s.queue.push_back({kAccepted, number, kLeftDoubleClick, Origin::User});
}

// Only the first row shown changes. The selection stays put and may leave the view until
// apply_selection or rows_changed works out the first row again.
void QueuedWindowLayer::user_scroll(WindowState& s, std::size_t index, int top) {
    if (!is(s, index, ControlType::List)) return;
    ControlState& st = s.states[index];
    const int count = row_count(s, index);
    const int page = list_page(s, index);
    // With 20 rows and a page of 8 the last allowed first row is 12. With 5 rows the difference is
    // -3, and the inner max makes it 0, since std::clamp needs an upper bound not below the lower
    // one.
    const int t = std::clamp(top, 0, std::max(count - page, 0));
    if (t == st.top) return;
    st.top = t;
    on_list(s, index);
}

void QueuedWindowLayer::user_choose(WindowState& s, std::size_t index, int choice) {
    if (!is(s, index, ControlType::Combo) || !takes_gesture(s, index)) return;
    const Control& c = s.def.controls[index];
    if (choice < 0 || static_cast<std::size_t>(choice) >= c.choices.size()) return;
    // The variable is written before the redraw, because the text shown for a combo is looked up
    // from the variable.
    if (choice == chosen(s, index) || !write_number(s.bound[index], choice)) return;
    on_redisplay(s, c.number);
    s.queue.push_back({kNewSelection, c.number, -1, Origin::User});
}

void QueuedWindowLayer::user_tick(WindowState& s, std::size_t index, bool on) {
    if (!is(s, index, ControlType::Check) || !takes_gesture(s, index)) return;
    const int number = s.def.controls[index].number;
    if (on == checked(s, index) || !write_number(s.bound[index], on ? 1 : 0)) return;
    on_redisplay(s, number);
    s.queue.push_back({kAccepted, number, -1, Origin::User});
}

// Every edit of an entry ends here, whether from a native widget, typed text or an editing key. It
// stores the cursor, writes the variable if its readable text differs, then redraws and queues
// Changed.
void QueuedWindowLayer::set_entry(WindowState& s, std::size_t index, EntryEdit e) {
    const Control& c = s.def.controls[index];
    ControlState& st = s.states[index];
    // Taken before write_entry, which would otherwise make the old and new text compare equal.
    const std::string before = edited_text(s, index);
    const std::size_t cursor = st.cursor;
    if (e.refused) on_beep();
    st.cursor = std::min(e.cursor, e.text.size());
    // Blanks typed at the end change nothing the program can read until a letter follows.
    const bool changed = screen_text(e.text) != before;
    if (changed) write_entry(*s.bound[index], e.text);
    // A blank typed after AB moves the cursor from 2 to 3 but changes no readable text: the entry
    // is redrawn and no Changed is queued. under_edit later restores the blank from that cursor.
    if (changed || st.cursor != cursor) on_redisplay(s, c.number);
    if (changed) s.queue.push_back({kChanged, c.number, -1, Origin::User});
}

void QueuedWindowLayer::user_text(WindowState& s, std::size_t index, std::string_view text) {
    if (!editable(s, index) || !takes_gesture(s, index)) return;
    // Starting from an empty edit makes the widget's text replace the old value whole, under the
    // same length limit as typing.
    EntryEdit e = entry_typed({}, text, edited_length(s, index));
    set_entry(s, index, e);
}

void QueuedWindowLayer::user_type(WindowState& s, std::size_t index, std::string_view typed) {
    if (!editable(s, index) || !takes_gesture(s, index)) return;
    EntryEdit e = under_edit(s, index);
    set_entry(s, index, entry_typed(std::move(e), typed, edited_length(s, index)));
}

KeyRoute QueuedWindowLayer::key_route(const WindowState& s, int code) const {
    const int f = index_of(s.def, s.focus);
    if (f < 0) return KeyRoute::Window;
    const auto index = static_cast<std::size_t>(f);
    // An entry that is not editable falls through to the type test below and leaves its keys to
    // the window.
    if (editable(s, index)) return entry_takes_key(code) ? KeyRoute::Widget : KeyRoute::Window;
    const ControlType type = s.def.controls[index].type;
    if (type != ControlType::List && type != ControlType::Combo && type != ControlType::Check) {
        return KeyRoute::Window;
    }
    // Left, Right and Space step a combo and tick a box; Delete is a list's; a widget left with
    // any of them would act on its own (a list view's type-ahead, a check box's toggle) beside
    // the core.
    const bool own = is_navigation(code) || code == kKeyLeft || code == kKeyRight ||
                     code == kKeySpace || code == kKeyDelete;
    // Enter is not among these keys, yet a list still gets it: Window also leads to user_key,
    // which asks focused_takes first.
    return own ? KeyRoute::Control : KeyRoute::Window;
}

// user_key calls this after the alert keys and before its own rules. Returning false lets Enter
// press a button, Escape close the window and Tab move the focus.
bool QueuedWindowLayer::focused_takes(WindowState& s, int code) {
    const int f = index_of(s.def, s.focus);
    if (f < 0) return false;
    const auto index = static_cast<std::size_t>(f);
    const Control& c = s.def.controls[index];
    if (c.disabled || c.hidden) return false;
    switch (c.type) {
        case ControlType::List: {
            const int selected = s.states[index].selected;
            if (is_navigation(code)) {
                const int to = list_moved(row_count(s, index), selected, list_page(s, index), code);
                if (apply_selection(s, index, to)) {
                    s.queue.push_back({kNewSelection, c.number, code, Origin::User});
                }
                // The key is taken even when the selection is already at the end and nothing
                // moved.
                return true;
            }
            // Without a selected row, Enter goes on to the window and can press the default
            // button.
            if (code == kKeyEnter && selected >= 0) {
                s.queue.push_back({kAccepted, c.number, kKeyEnter, Origin::User});
                return true;
            }
            // Nothing is removed here. The program gets AlertKey with the list's number, whether
            // or not a row is selected, and decides itself.
            if (code == kKeyDelete) {
                s.queue.push_back({kAlertKey, c.number, kKeyDelete, Origin::User});
                return true;
            }
            return false;
        }
        case ControlType::Combo: {
            const int to = combo_moved(static_cast<int>(c.choices.size()), chosen(s, index), code);
            // These three keys belong to the window's rules, so they leave before any step of the
            // combo is applied.
            if (code == kKeyEnter || code == kKeyTab || code == kKeyEscape) return false;
            if (to != chosen(s, index)) user_choose(s, index, to);
            return is_navigation(code) || code == kKeyLeft || code == kKeyRight ||
                   code == kKeySpace;
        }
        case ControlType::Check:
            if (code != kKeySpace) return false;
            user_tick(s, index, !checked(s, index));
            return true;
        case ControlType::Entry: {
            // Keys the entry does not edit with, and all keys on an entry that is not editable, go
            // back to the window.
            if (!editable(s, index) || !entry_takes_key(code)) return false;
            EntryEdit e = under_edit(s, index);
            set_entry(s, index, entry_key(std::move(e), code));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace rt::ui
