#include "runtime/ui/win32/win32_window_layer.h"

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/ui/win32/controls.h"
#include "runtime/ui/win32/dialog_template.h"
#include "runtime/ui/win32/input.h"
#include "runtime/ui/win32/message_box.h"
#include "runtime/ui/win32/paint.h"
#include "runtime/ui/win32/wide.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::win32 {

namespace {

constexpr UINT_PTR kTimerId = 1;

// What one open window holds on the screen.
struct Native {
    HWND dialog = nullptr;
    HWND tooltip = nullptr;
    std::vector<HFONT> fonts;                  // fonts of our own, deleted with the window
    std::map<int, std::uint32_t> text_colour;  // control id -> 0x00RRGGBB
    std::map<int, std::wstring> shown;         // control id -> text on the screen now
    bool active_before = false;
    bool texts_behind = false;  // values changed while the window was minimised
    bool showing = false;       // the layer is setting a control: its notifications are ours
    std::wstring cell;          // the text a list view asked for last (it reads it from here)
};

class Win32WindowLayer final : public QueuedWindowLayer {
public:
    Win32WindowLayer() = default;
    ~Win32WindowLayer() override {
        for (auto& [id, n] : natives_) destroy(n);
    }

    void init() override {
        QueuedWindowLayer::init();
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
    }

    int message_box(std::string_view text, std::string_view caption, Icon icon, int buttons,
                    int default_button, int style) override {
        return show_message_box(text, caption, icon, box_model(buttons, default_button), style);
    }

    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override {
        return common_file_dialog(GetActiveWindow(), request);
    }

protected:
    void show_halt_box(std::string_view message) override {
        show_message_box(message, kHaltCaption, Icon::Stop, halt_box(), kModalApplication);
    }

    bool wait_for_input(WindowState& s) override;
    long long now_hundredths() const override {
        return static_cast<long long>(GetTickCount64() / 10);
    }
    void on_open(const WindowState& s) override;
    void on_close(const WindowState& s, std::string_view how) override;
    void on_redisplay(const WindowState& s, int control) override;
    void on_focus(const WindowState& s) override;
    void on_caption(const WindowState& s) override;
    void on_timer_set(WindowState& s) override;
    void on_beep() override { MessageBeep(0xFFFFFFFF); }
    void on_list(const WindowState& s, std::size_t index) override;
    int list_page(const WindowState& s, std::size_t index) const override;

private:
    static INT_PTR CALLBACK dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
    INT_PTR handle(WindowState& s, Native& n, UINT msg, WPARAM wp, LPARAM lp);
    // A list view's notification: the cells it shows, a row clicked, a double click, scrolling.
    void notified(WindowState& s, Native& n, std::size_t index, const NMHDR& h);
    // A command from a check box, a combo box or an editable entry: true when it was one.
    bool control_command(WindowState& s, Native& n, std::size_t index, int code);
    void set_up_controls(const WindowState& s, Native& n);
    void show_values(const WindowState& s, Native& n, int only);
    void fit_default_sizes(const WindowState& s, Native& n);
    void add_tooltips(const WindowState& s, Native& n);
    void show_texts(const WindowState& s, Native& n, int only);
    // Takes the input of one message; true when it is used up here.
    bool take_input(WindowState& s, Native& n, const MSG& m);
    void follow_focus(WindowState& s, const Native& n);
    // The native timer set, once, for the window's next due time.
    void arm_timer(const WindowState& s, HWND dialog);
    static void destroy(Native& n);

    std::map<WindowId, Native> natives_;
    ClickTracker clicks_;
    int last_input_ = kLeftClick;  // key code of the latest key or click, for Accepted
};

// Where the definition puts a window that is not centred, in screen pixels.
POINT defined_place(HWND dlg, const WindowDef& def) {
    RECT r{def.x == kDefault ? 0 : def.x, def.y == kDefault ? 0 : def.y, 0, 0};
    MapDialogRect(dlg, &r);
    return POINT{r.left, r.top};
}

struct Creation {
    Win32WindowLayer* layer;
    WindowId id;
};

INT_PTR CALLBACK Win32WindowLayer::dialog_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        return FALSE;  // the focus is ours to give
    }
    auto* c = reinterpret_cast<Creation*>(GetWindowLongPtrW(dlg, DWLP_USER));
    if (c == nullptr) return FALSE;
    WindowState* s = c->layer->find(c->id);
    auto it = c->layer->natives_.find(c->id);
    if (s == nullptr || it == c->layer->natives_.end() || it->second.dialog != dlg) return FALSE;
    return c->layer->handle(*s, it->second, msg, wp, lp);
}

INT_PTR Win32WindowLayer::handle(WindowState& s, Native& n, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            const int code = HIWORD(wp);
            if (id == IDCANCEL) {
                // The dialog manager's cancel: the window closes as through its close box.
                user_close(s);
                return TRUE;
            }
            const int index = id - kFirstControlId;
            if (index < 0 || index >= static_cast<int>(s.def.controls.size())) return FALSE;
            const Control& ctl = s.def.controls[static_cast<std::size_t>(index)];
            if (control_command(s, n, static_cast<std::size_t>(index), code)) return TRUE;
            if (ctl.type == ControlType::Button && code == BN_CLICKED && ctl.number > 0) {
                press(s, static_cast<std::size_t>(index), last_input_);
                return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            const int index = static_cast<int>(h->idFrom) - kFirstControlId;
            if (index >= 0 && index < static_cast<int>(s.def.controls.size())) {
                notified(s, n, static_cast<std::size_t>(index), *h);
            }
            return FALSE;
        }
        case WM_CLOSE:
            user_close(s);
            return TRUE;
        case WM_TIMER:
            if (wp == kTimerId) {
                take_due_timer(s);
                arm_timer(s, n.dialog);
            }
            return TRUE;
        case WM_SIZE:
            if (wp == SIZE_RESTORED && n.texts_behind) {
                n.texts_behind = false;
                show_texts(s, n, 0);
            }
            return FALSE;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE) {
                if (n.active_before) s.queue.push_back({kGainFocus, 0, -1, Origin::Layer});
                n.active_before = true;
            }
            return FALSE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(n.dialog, &ps);
            paint_panels(n.dialog, dc, s.def);
            EndPaint(n.dialog, &ps);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lp));
            auto colour = n.text_colour.find(id);
            if (colour == n.text_colour.end()) return FALSE;
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, RGB((colour->second >> 16) & 0xFF, (colour->second >> 8) & 0xFF,
                                 colour->second & 0xFF));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        default:
            return FALSE;
    }
}

void Win32WindowLayer::on_open(const WindowState& s) {
    const std::vector<std::uint16_t> bytes = serialise(template_of(s.def));
    auto* creation = new Creation{this, s.id};
    Native& n = natives_[s.id];
    HWND dlg = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                          reinterpret_cast<const DLGTEMPLATE*>(bytes.data()),
                                          nullptr, dialog_proc, reinterpret_cast<LPARAM>(creation));
    if (dlg == nullptr) {
        delete creation;
        natives_.erase(s.id);
        return;
    }
    n.dialog = dlg;
    SetWindowTextW(dlg, wide(shown_caption(s)).c_str());

    // Controls with a font of their own: the window's face unless another is named.
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        const int id = kFirstControlId + static_cast<int>(i);
        if (c.font.points > 0 || c.font.weight > 0 || !c.font.face.empty()) {
            if (HFONT f = make_font(dlg, s.def.font, c.font)) {
                n.fonts.push_back(f);
                SendDlgItemMessageW(dlg, id, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
            }
        }
        if (c.font.colour != Font::kNoColour) n.text_colour[id] = c.font.colour;
        // Enter presses the default button wherever the focus stands, as the dialog manager
        // does for the identifier it is given here.
        if (c.type == ControlType::Button && c.default_button) {
            SendMessageW(dlg, DM_SETDEFID, static_cast<WPARAM>(id), 0);
        }
        if (c.indent > 0 && (c.type == ControlType::Entry || c.type == ControlType::TextBox)) {
            RECT r{0, 0, c.indent * 2, 0};  // a little more than a unit reads as one here
            MapDialogRect(dlg, &r);
            const WPARAM side = c.align == Align::Right ? EC_RIGHTMARGIN : EC_LEFTMARGIN;
            SendDlgItemMessageW(dlg, id, EM_SETMARGINS, side,
                                MAKELPARAM(side == EC_LEFTMARGIN ? r.right : 0,
                                           side == EC_RIGHTMARGIN ? r.right : 0));
        }
    }
    set_up_controls(s, n);
    fit_default_sizes(s, n);
    add_tooltips(s, n);
    set_window_icons(dlg, s.def.icon);
    show_texts(s, n, 0);

    if (!s.def.centred) {
        const POINT at = defined_place(dlg, s.def);
        SetWindowPos(dlg, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    if (s.def.opens_minimised) {
        // Restored, it stands where its definition puts it: the placement says so before the
        // first show (a window never shown normally has no restored place of its own under Wine).
        WINDOWPLACEMENT place{};
        place.length = sizeof place;
        GetWindowPlacement(dlg, &place);
        RECT r{};
        GetWindowRect(dlg, &r);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        OffsetRect(&r, -work.left, -work.top);  // the placement counts from the work area
        place.rcNormalPosition = r;
        place.showCmd = SW_SHOWMINNOACTIVE;
        SetWindowPlacement(dlg, &place);
    } else {
        ShowWindow(dlg, SW_SHOW);
        SetForegroundWindow(dlg);
    }
    on_focus(s);
}

void Win32WindowLayer::fit_default_sizes(const WindowState& s, Native& n) {
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (!is_child_window(c) || (c.width != kDefault && c.height != kDefault)) continue;
        HWND h = GetDlgItem(n.dialog, kFirstControlId + static_cast<int>(i));
        const SIZE size = text_size(h, wide(strip_mnemonic(c.text)));
        RECT r{};
        GetWindowRect(h, &r);
        const int w = c.width == kDefault ? size.cx : r.right - r.left;
        const int ht = c.height == kDefault ? size.cy : r.bottom - r.top;
        SetWindowPos(h, nullptr, 0, 0, w, ht, SWP_NOMOVE | SWP_NOZORDER);
    }
}

void Win32WindowLayer::add_tooltips(const WindowState& s, Native& n) {
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (c.tooltip.empty() || !is_child_window(c)) continue;
        if (n.tooltip == nullptr) {
            n.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, n.dialog,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
            if (n.tooltip == nullptr) return;
            SendMessageW(n.tooltip, TTM_SETMAXTIPWIDTH, 0, 400);
        }
        std::wstring text = wide(c.tooltip);
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = n.dialog;
        ti.uId =
            reinterpret_cast<UINT_PTR>(GetDlgItem(n.dialog, kFirstControlId + static_cast<int>(i)));
        ti.lpszText = text.data();
        SendMessageW(n.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void Win32WindowLayer::show_texts(const WindowState& s, Native& n, int only) {
    // Nobody sees the fields of a minimised window: they are brought up to date when it is
    // restored. A countdown then costs next to nothing while it waits in the task bar (each new
    // text would have the controls measure and draw themselves).
    if (IsIconic(n.dialog)) {
        n.texts_behind = true;
        return;
    }
    show_values(s, n, only);
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (!c.binds_variable || (only != 0 && c.number != only)) continue;
        if (c.type == ControlType::Combo || c.type == ControlType::Check || editable(s, i))
            continue;
        const int id = kFirstControlId + static_cast<int>(i);
        std::wstring text = wide(shown(s, i));
        // Unchanged fields are left alone, so a redisplay every second does not flicker.
        auto current = n.shown.find(id);
        if (current != n.shown.end() && current->second == text) continue;
        SetDlgItemTextW(n.dialog, id, text.c_str());
        n.shown[id] = std::move(text);
    }
}

void Win32WindowLayer::on_redisplay(const WindowState& s, int control) {
    auto it = natives_.find(s.id);
    if (it != natives_.end()) show_texts(s, it->second, control);
}

void Win32WindowLayer::on_caption(const WindowState& s) {
    auto it = natives_.find(s.id);
    if (it != natives_.end()) SetWindowTextW(it->second.dialog, wide(shown_caption(s)).c_str());
}

void Win32WindowLayer::on_focus(const WindowState& s) {
    auto it = natives_.find(s.id);
    if (it == natives_.end()) return;
    HWND dlg = it->second.dialog;
    const int index = index_of(s.def, s.focus);
    if (index < 0) {
        if (!IsIconic(dlg) && GetForegroundWindow() == dlg) SetFocus(dlg);
        return;
    }
    HWND target = GetDlgItem(dlg, kFirstControlId + index);
    if (target != nullptr && GetFocus() != target) {
        SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    }
}

void Win32WindowLayer::on_timer_set(WindowState& s) {
    auto it = natives_.find(s.id);
    if (it != natives_.end()) arm_timer(s, it->second.dialog);
}

void Win32WindowLayer::arm_timer(const WindowState& s, HWND dialog) {
    if (s.timer > 0) {
        // The system's timer repeats; set again at each tick for the next due time, it stands
        // for a single one (a tick a little early finds nothing due and sets it for the rest).
        const long long wait = std::max(1LL, (s.timer_due - now_hundredths()) * 10);
        SetTimer(dialog, kTimerId, static_cast<UINT>(wait), nullptr);
    } else {
        KillTimer(dialog, kTimerId);
    }
}

void Win32WindowLayer::destroy(Native& n) {
    if (n.dialog != nullptr) {
        auto* c = reinterpret_cast<Creation*>(GetWindowLongPtrW(n.dialog, DWLP_USER));
        KillTimer(n.dialog, kTimerId);
        DestroyWindow(n.dialog);
        delete c;
        n.dialog = nullptr;
    }
    for (HFONT f : n.fonts) DeleteObject(f);
    n.fonts.clear();
}

void Win32WindowLayer::on_close(const WindowState& s, std::string_view /*how*/) {
    auto it = natives_.find(s.id);
    if (it == natives_.end()) return;
    destroy(it->second);
    natives_.erase(it);
}

bool Win32WindowLayer::take_input(WindowState& s, Native& n, const MSG& m) {
    if (m.hwnd != n.dialog && !IsChild(n.dialog, m.hwnd)) return false;
    const Modifiers mods = current_modifiers();
    // Keys and clicks follow the rules every screen shares (Tab and Shift+Tab among them); the
    // dialog manager keeps what they leave to it (mnemonics drawn and pressed natively, a click on
    // a button, typing in a field).
    const auto queued_alert = [&s](std::size_t before) {
        return s.queue.size() > before && s.queue.back().event == kAlertKey;
    };
    if (const int key = key_code_of(m, mods); key > 0) {
        // An entry edits natively and tells the core its text (EN_CHANGE). A list's, a combo's
        // and a check box's keys are the core's; the control only shows what they did.
        switch (key_route(s, key)) {
            case KeyRoute::Widget:
                return false;
            case KeyRoute::Control:
                last_input_ = key;
                user_key(s, key);
                return true;
            case KeyRoute::Window:
                break;
        }
        const std::size_t before = s.queue.size();
        last_input_ = key;
        user_key(s, key);
        return queued_alert(before) || key == kKeyEnter || key == kKeyEscape || key == kKeyTab ||
               key == kKeyTab + kShift;
    }
    POINT at{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    ClientToScreen(m.hwnd, &at);
    if (const int click = clicks_.code_of(m, at, mods); click > 0) {
        const std::size_t before = s.queue.size();
        last_input_ = kLeftClick;
        user_mouse(s, click);
        return queued_alert(before);
    }
    return false;
}

void Win32WindowLayer::follow_focus(WindowState& s, const Native& n) {
    HWND f = GetFocus();
    if (f == nullptr || !IsChild(n.dialog, f)) return;
    const int index = GetDlgCtrlID(f) - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(s.def.controls.size())) return;
    // Only a control that may hold the focus by our rules counts: the system lets a click put it
    // on others (a disabled text box under Wine).
    const Control& c = s.def.controls[static_cast<std::size_t>(index)];
    if (c.number > 0 && c.number != s.focus && can_take_focus(c)) {
        move_focus(s, c.number, Origin::User);
    }
}

bool Win32WindowLayer::wait_for_input(WindowState& s) {
    auto it = natives_.find(s.id);
    if (it == natives_.end()) return false;  // the window could not be made on this screen
    const WindowId id = s.id;
    MSG m;
    while (s.queue.empty()) {
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got == 0) {
            // The session is ending: hand the quit on, and the window closes as by its box.
            PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        if (got < 0) return false;
        it = natives_.find(id);
        if (it == natives_.end() || !IsWindow(it->second.dialog)) return false;
        Native& n = it->second;
        if (take_input(s, n, m)) continue;
        if (!IsDialogMessageW(n.dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        follow_focus(s, n);
    }
    return true;
}

void Win32WindowLayer::set_up_controls(const WindowState& s, Native& n) {
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        HWND h = GetDlgItem(n.dialog, kFirstControlId + static_cast<int>(i));
        if (h == nullptr) continue;
        if (c.type == ControlType::List) set_up_list(n.dialog, h, c);
        if (c.type == ControlType::Combo) set_up_combo(h, c);
        if (editable(s, i)) {
            SendMessageW(h, EM_SETREADONLY, FALSE, 0);
            SendMessageW(h, EM_LIMITTEXT, edited_length(s, i), 0);
        }
    }
}

void Win32WindowLayer::show_values(const WindowState& s, Native& n, int only) {
    n.showing = true;
    for (std::size_t i = 0; i < s.def.controls.size(); ++i) {
        const Control& c = s.def.controls[i];
        if (only != 0 && c.number != only) continue;
        HWND h = GetDlgItem(n.dialog, kFirstControlId + static_cast<int>(i));
        if (h == nullptr) continue;
        if (c.type == ControlType::Combo) {
            SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(chosen(s, i)), 0);
        } else if (c.type == ControlType::Check) {
            SendMessageW(h, BM_SETCHECK, checked(s, i) ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (editable(s, i)) {
            // What the user is typing stays as it is (blanks at its end, its cursor) unless the
            // program changed the value.
            const std::string now = edited_text(s, i);
            if (screen_text(window_text_cp1252(h)) != now) SetWindowTextW(h, wide(now).c_str());
        }
    }
    n.showing = false;
}

bool Win32WindowLayer::control_command(WindowState& s, Native& n, std::size_t index, int code) {
    const Control& c = s.def.controls[index];
    HWND h = GetDlgItem(n.dialog, kFirstControlId + static_cast<int>(index));
    if (c.type == ControlType::Check && code == BN_CLICKED) {
        last_input_ = kLeftClick;
        user_tick(s, index, !checked(s, index));
        return true;
    }
    if (c.type == ControlType::Combo && code == CBN_SELCHANGE && !n.showing) {
        user_choose(s, index, static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0)));
        return true;
    }
    if (c.type == ControlType::Entry && code == EN_CHANGE && !n.showing && editable(s, index)) {
        user_text(s, index, window_text_cp1252(h));
        return true;
    }
    return false;
}

void Win32WindowLayer::notified(WindowState& s, Native& n, std::size_t index, const NMHDR& h) {
    if (s.def.controls[index].type != ControlType::List) return;
    switch (h.code) {
        case LVN_GETDISPINFOW: {
            // Only the cells on the screen are asked for, one at a time.
            auto& d = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(h));
            if ((d.item.mask & LVIF_TEXT) == 0 || d.item.cchTextMax <= 0) return;
            n.cell = wide(cell(s, index, d.item.iItem, static_cast<std::size_t>(d.item.iSubItem)));
            const std::size_t room = static_cast<std::size_t>(d.item.cchTextMax) - 1;
            const std::size_t len = std::min(n.cell.size(), room);
            std::copy_n(n.cell.begin(), len, d.item.pszText);
            d.item.pszText[len] = L'\0';
            return;
        }
        case LVN_ITEMCHANGED: {
            const auto& v = reinterpret_cast<const NMLISTVIEW&>(h);
            if (n.showing || v.iItem < 0) return;
            if ((v.uNewState & LVIS_SELECTED) != 0 && (v.uOldState & LVIS_SELECTED) == 0) {
                last_input_ = kLeftClick;
                user_row(s, index, v.iItem, false);
            }
            return;
        }
        case NM_DBLCLK: {
            const auto& a = reinterpret_cast<const NMITEMACTIVATE&>(h);
            if (a.iItem >= 0) user_row(s, index, a.iItem, true);
            return;
        }
        case LVN_ENDSCROLL:
            user_scroll(s, index, list_top(h.hwndFrom));
            return;
        default:
            return;
    }
}

void Win32WindowLayer::on_list(const WindowState& s, std::size_t index) {
    auto it = natives_.find(s.id);
    if (it == natives_.end()) return;
    Native& n = it->second;
    HWND h = GetDlgItem(n.dialog, kFirstControlId + static_cast<int>(index));
    if (h == nullptr) return;
    n.showing = true;
    show_list(h, row_count(s, index), s.states[index].selected);
    n.showing = false;
}

int Win32WindowLayer::list_page(const WindowState& s, std::size_t index) const {
    auto it = natives_.find(s.id);
    if (it != natives_.end()) {
        if (HWND h = GetDlgItem(it->second.dialog, kFirstControlId + static_cast<int>(index))) {
            return list_rows_shown(h);
        }
    }
    return QueuedWindowLayer::list_page(s, index);
}

}  // namespace

std::unique_ptr<WindowLayer> make_win32_window_layer() {
    return std::make_unique<Win32WindowLayer>();
}

}  // namespace rt::ui::win32
