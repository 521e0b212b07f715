// The native dialogs on a real screen (under Wine in CI, on the virtual display of
// scripts/test-all): sizes in dialog units, input turned into events, our message boxes.
// Without a display every test is skipped.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/text/cp1252.h"
#include "runtime/ui/win32/dialog_template.h"
#include "runtime/ui/win32/win32_window_layer.h"
#include "support/control_window.h"
#include "windows/definitions.h"

namespace rappelette {
namespace {

using namespace rt::ui;

std::wstring wide(std::string_view cp1252) {
    const std::u16string u = rt::text::to_utf16(cp1252);
    return std::wstring(u.begin(), u.end());
}

std::wstring text_of(HWND h) {
    wchar_t b[512] = {};
    GetWindowTextW(h, b, 512);
    return b;
}

bool have_screen() {
    HWND h = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (h == nullptr) return false;
    DestroyWindow(h);
    return true;
}

// Waits, pumping our messages, for a shown dialog whose caption is `caption`.
HWND find_dialog(const std::wstring& caption, bool this_thread = true) {
    for (int i = 0; i < 500; ++i) {
        // Shown: a box is found before its controls exist, and a closed one until destroyed.
        if (HWND h = FindWindowW(L"#32770", caption.c_str()); h != nullptr && IsWindowVisible(h)) {
            return h;
        }
        if (this_thread) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        }
        Sleep(20);
    }
    return nullptr;
}

class NativeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_screen()) GTEST_SKIP() << "no display here";
        layer = win32::make_win32_window_layer();
        layer->init();
        layer->set_button_captions({"OK", "&Oui", "&Non", "A&bandonner",
                                    "&R\xE9"
                                    "essayer",
                                    "&Ignorer", "Annuler", "Aid&e"});
    }

    // Opens `def` and takes its OpenWindow and GainFocus.
    WindowId open(const WindowDef& def, std::vector<Variable> vars = {}) {
        const WindowId w = layer->create(def, std::move(vars));
        layer->open(w);
        EXPECT_TRUE(layer->next_event(w));
        EXPECT_EQ(layer->event(), kOpenWindow);
        EXPECT_TRUE(layer->next_event(w));
        EXPECT_EQ(layer->event(), kGainFocus);
        return w;
    }

    std::unique_ptr<WindowLayer> layer;
};

// The dialog manager maps a position and a size each on its own, as here.
RECT in_pixels(HWND dlg, int x, int y, int w, int h) {
    RECT at{x, y, 0, 0};
    RECT size{w, h, 0, 0};
    MapDialogRect(dlg, &at);
    MapDialogRect(dlg, &size);
    return RECT{at.left, at.top, at.left + size.left, at.top + size.top};
}

TEST_F(NativeWindows, ClientAreasAndControlsStandWhereTheirDialogUnitsSay) {
    const WindowDef* defs[] = {&DEFINITION_AFFICHE_EVENEMENT(), &DEFINITION_ATTENTE_EVENEMENT(),
                               &DEFINITION_TRES_IMPORTANT()};
    for (const WindowDef* def : defs) {
        SCOPED_TRACE(def->procedure);
        WindowDef d = *def;
        d.caption = "essai " + d.procedure;  // found by its caption, the pop-up's included
        d.opens_minimised = false;
        const WindowId w = open(d);
        HWND dlg = FindWindowW(L"#32770", wide(d.caption).c_str());
        ASSERT_NE(dlg, nullptr);
        RECT client{};
        GetClientRect(dlg, &client);
        const RECT want = in_pixels(dlg, 0, 0, d.width, d.height);
        EXPECT_EQ(client.right, want.right);
        EXPECT_EQ(client.bottom, want.bottom);
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            const Control& c = d.controls[i];
            if (!win32::is_child_window(c)) continue;
            HWND h = GetDlgItem(dlg, win32::kFirstControlId + static_cast<int>(i));
            ASSERT_NE(h, nullptr) << "control " << c.number;
            RECT r{};
            GetWindowRect(h, &r);
            MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
            const RECT at =
                in_pixels(dlg, c.x, c.y, c.width > 0 ? c.width : 0, c.height > 0 ? c.height : 0);
            EXPECT_EQ(r.left, at.left) << "control " << c.number;
            EXPECT_EQ(r.top, at.top) << "control " << c.number;
            if (c.width > 0) {
                EXPECT_EQ(r.right, at.right) << "control " << c.number;
            } else {
                EXPECT_GT(r.right, r.left) << "control " << c.number;  // fitted to its text
            }
            if (c.height > 0) {
                EXPECT_EQ(r.bottom, at.bottom) << "control " << c.number;
            }
            if (!c.text.empty() && c.type != ControlType::TextBox) {
                EXPECT_EQ(text_of(h), wide(c.text)) << "control " << c.number;
            }
        }
        layer->release(w);
    }
}

TEST_F(NativeWindows, TheEventWindowShowsItsVariablesAndEnterPressesOk) {
    char comment[120];
    std::memset(comment, ' ', sizeof comment);
    std::memcpy(comment, "R\xE9union", 7);
    char when[15];
    std::memset(when, ' ', sizeof when);
    std::memcpy(when, "Le 21/12/2026", 13);
    char type[9];
    std::memset(type, ' ', sizeof type);
    std::memcpy(type, "Unique", 6);
    const WindowId w =
        open(DEFINITION_AFFICHE_EVENEMENT(),
             {Variable::text(comment, 120), Variable::text(when, 15), Variable::text(type, 9)});
    layer->redisplay(w);
    HWND dlg = find_dialog(wide(DEFINITION_AFFICHE_EVENEMENT().caption));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(text_of(GetDlgItem(dlg, win32::kFirstControlId + 1)).substr(0, 7), L"R\u00E9union");
    // Centred: the picture's filling blanks do not push the text aside.
    EXPECT_EQ(text_of(GetDlgItem(dlg, win32::kFirstControlId + 3)), L"Le 21/12/2026");
    EXPECT_EQ(text_of(GetDlgItem(dlg, win32::kFirstControlId + 5)), L"Unique");
    layer->set_caption(w, "\xC9v\xE8nement(s) du lundi");
    EXPECT_EQ(text_of(dlg), L"\u00C9v\u00E8nement(s) du lundi");

    layer->select(w, 1);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    do {
        ASSERT_TRUE(layer->next_event(w));
    } while (layer->event() == kSelected);
    EXPECT_EQ(layer->event(), kAccepted);
    EXPECT_EQ(layer->control(), 1);

    PostMessageW(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(layer->next_event(w));
    EXPECT_EQ(layer->event(), kCloseWindow);
    EXPECT_FALSE(layer->next_event(w));
    EXPECT_EQ(FindWindowW(L"#32770", wide(DEFINITION_AFFICHE_EVENEMENT().caption).c_str()),
              nullptr);
    layer->release(w);
}

TEST_F(NativeWindows, ThePopUpTakesClicksAsAlertKeysButNotAModifiedClick) {
    WindowDef d = DEFINITION_TRES_IMPORTANT();
    d.caption = "essai pop-up";
    const WindowId w = open(d);
    for (int k : {kLeftClick, kLeftDoubleClick, kRightClick}) layer->add_alert_key(w, k);
    HWND dlg = FindWindowW(L"#32770", L"essai pop-up");
    ASSERT_NE(dlg, nullptr);

    const struct {
        UINT message;
        WPARAM keys;
        int code;  // 0: no event
    } cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 0},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 0},
        {WM_RBUTTONDOWN, MK_RBUTTON, kRightClick},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, kLeftDoubleClick},
        {WM_LBUTTONDOWN, MK_LBUTTON, kLeftClick},
    };
    for (const auto& c : cases) {
        PostMessageW(dlg, c.message, c.keys, MAKELPARAM(30, 30));
        // A modified click brings nothing: the next click that counts is the next event.
        if (c.code == 0) continue;
        ASSERT_TRUE(layer->next_event(w));
        EXPECT_EQ(layer->event(), kAlertKey);
        EXPECT_EQ(layer->key_code(), c.code) << "message " << c.message;
        Sleep(static_cast<DWORD>(GetDoubleClickTime()) + 50);  // no double click by accident
    }
    layer->release(w);
}

TEST_F(NativeWindows, TheWaitingWindowOpensMinimisedTicksAndTakesItsAlertKeys) {
    const WindowId w = open(DEFINITION_ATTENTE_EVENEMENT());
    HWND dlg = FindWindowW(L"#32770", wide(DEFINITION_ATTENTE_EVENEMENT().caption).c_str());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(IsIconic(dlg));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(layer->next_event(w));
    EXPECT_EQ(layer->event(), kTimer);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    PostMessageW(dlg, WM_KEYDOWN, VK_F12, 0);
    ASSERT_TRUE(layer->next_event(w));
    EXPECT_EQ(layer->event(), kAlertKey);
    EXPECT_EQ(layer->control(), 0);
    EXPECT_EQ(layer->key_code(), kKeyF12);

    PostMessageW(dlg, WM_SYSKEYDOWN, VK_F10, 0);
    do {
        ASSERT_TRUE(layer->next_event(w));
    } while (layer->event() == kTimer);
    EXPECT_EQ(layer->event(), kAlertKey);
    EXPECT_EQ(layer->control(), 12);
    EXPECT_EQ(layer->key_code(), kKeyF10);
    layer->release(w);
}

// Answers a box from another thread once it is shown: reads its buttons, then presses keys.
struct BoxAnswer {
    std::wstring caption;
    std::vector<WPARAM> keys;  // posted to the focused button, one after the other
    std::wstring buttons;      // the captions seen, joined by "|"
    bool seen = false;
};

void answer(BoxAnswer& a) {
    HWND box = find_dialog(a.caption, false);
    if (box == nullptr) return;
    a.seen = true;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(c, cls, 32);
        if (std::wstring(cls) == L"Button") a.buttons += text_of(c) + L"|";
    }
    for (WPARAM k : a.keys) {
        GUITHREADINFO gi{};
        gi.cbSize = sizeof gi;
        GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gi);
        PostMessageW(gi.hwndFocus != nullptr ? gi.hwndFocus : box, WM_KEYDOWN, k, 0);
        Sleep(100);
    }
}

TEST_F(NativeWindows, MessageBoxesShowTheFrenchCaptionsAndEscapeAnswersOnlyAsCancel) {
    const struct {
        int buttons, default_button;
        std::vector<WPARAM> keys;
        const wchar_t* shown;
        int answer;
    } cases[] = {
        // Escape does nothing without Annuler; Enter then takes the default, Non.
        {kYes + kNo, kNo, {VK_ESCAPE, VK_RETURN}, L"&Oui|&Non|", kNo},
        {kYes + kNo + kCancel, kCancel, {VK_ESCAPE}, L"&Oui|&Non|Annuler|", kCancel},
        {kOk, kOk, {VK_RETURN}, L"OK|", kOk},
        {kRetry + kCancel,
         kCancel,
         {VK_TAB, VK_TAB, VK_RETURN},
         L"&R\u00E9essayer|Annuler|",
         kCancel},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A caption of its own for each box, so that no answer goes to the box before.
        const std::string caption = "Bo\xEEte d'essai " + std::to_string(++n);
        BoxAnswer a{wide(caption), c.keys, {}, false};
        std::thread t([&a] { answer(a); });
        const int got = layer->message_box("Voulez-vous|continuer ?", caption, Icon::Question,
                                           c.buttons, c.default_button, 0);
        t.join();
        EXPECT_TRUE(a.seen);
        EXPECT_EQ(a.buttons, c.shown);
        EXPECT_EQ(got, c.answer);
    }
}

// The window of every control: a list view over 5 000 rows, an entry, a combo box, a check box,
// each native, each gesture going through the core.
TEST_F(NativeWindows, TheNewControlsAreNativeAndTheirGesturesGoThroughTheCore) {
    testsupport::ControlValues values;
    testsupport::CountingRows rows(5000);
    const WindowDef d = testsupport::control_window();
    const WindowId w = layer->create(d, values.variables());
    layer->set_rows(w, 1, &rows);
    layer->set_selection(w, 1, 2);
    layer->open(w);
    auto next = [&] {
        do {
            EXPECT_TRUE(layer->next_event(w));
        } while (layer->event() == kSelected || layer->event() == kOpenWindow ||
                 layer->event() == kGainFocus);
        return layer->event();
    };
    HWND dlg = find_dialog(wide(d.caption));
    ASSERT_NE(dlg, nullptr);
    auto item = [&](int index) { return GetDlgItem(dlg, win32::kFirstControlId + index); };
    HWND list = item(0);
    wchar_t cls[64] = {};
    GetClassNameW(list, cls, 64);
    EXPECT_EQ(std::wstring(cls), L"SysListView32");
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & LVS_OWNERDATA, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 5000);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    UpdateWindow(dlg);
    EXPECT_LT(rows.cells_read, 3 * 60);  // the rows on the screen, not five thousand
    // The columns fill the width the vertical scroll bar leaves: no horizontal one.
    EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0);
    RECT client{};
    GetClientRect(list, &client);
    int columns = 0;
    for (WPARAM k = 0; k < 3; ++k) {
        columns += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, k, 0));
    }
    EXPECT_EQ(columns, client.right - client.left);

    // Keys on the list are the core's; the list view shows where they led.
    layer->select(w, 1);
    PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(next(), kNewSelection);
    EXPECT_EQ(layer->selection(w, 1), 3);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);
    PostMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(next(), kAlertKey);
    EXPECT_EQ(layer->control(), 1);
    EXPECT_EQ(layer->key_code(), kKeyDelete);
    // The list view's own keys all go through the core, which moves by the rows it shows.
    const int page = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(page, 1);
    struct Move {
        WPARAM vk;
        int row;  // selected after it
    } moves[] = {{VK_END, 4999},      {VK_HOME, 0},     {VK_NEXT, page},
                 {VK_NEXT, 2 * page}, {VK_PRIOR, page}, {VK_UP, page - 1}};
    for (const Move& mv : moves) {
        PostMessageW(list, WM_KEYDOWN, mv.vk, 0);
        EXPECT_EQ(next(), kNewSelection) << mv.vk;
        EXPECT_EQ(layer->selection(w, 1), mv.row) << mv.vk;
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED),
                  mv.row)
            << mv.vk;
    }
    PostMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(next(), kAccepted);
    EXPECT_EQ(layer->control(), 1);
    EXPECT_EQ(layer->key_code(), kKeyEnter);
    // A row the user selects in the list view (as by a click).
    LVITEMW on{};
    on.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    on.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 6, reinterpret_cast<LPARAM>(&on));
    EXPECT_EQ(next(), kNewSelection);
    EXPECT_EQ(layer->selection(w, 1), 6);

    // The entry takes at most its length and writes back what is typed.
    HWND entry = item(2);
    EXPECT_EQ(SendMessageW(entry, EM_GETLIMITTEXT, 0, 0), 10);
    EXPECT_EQ(GetWindowLongW(entry, GWL_STYLE) & ES_READONLY, 0);
    SetWindowTextW(entry, L"F\u00EAte x");
    EXPECT_EQ(next(), kChanged);
    EXPECT_EQ(values.entered(), "F\xEAte x");
    EXPECT_EQ(layer->remaining(w, 3), 4);

    // The combo box shows the variable's choice and writes back the user's.
    HWND combo = item(3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    SendMessageW(combo, CB_SETCURSEL, 3, 0);
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(win32::kFirstControlId + 3, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(next(), kNewSelection);
    EXPECT_EQ(values.kind, 3);

    // The check box: a click ticks it, through the core.
    HWND check = item(4);
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_EQ(next(), kAccepted);
    EXPECT_EQ(layer->control(), 5);
    EXPECT_EQ(values.important, 1);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    layer->release(w);
}

}  // namespace
}  // namespace rappelette
