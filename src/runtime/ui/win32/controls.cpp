/*
 * Drives the native list view, combo box and common file dialog by window messages and one Win32
 * structure. A list is set up once, with its columns inserted from the definition, and is then
 * refreshed by handing it a row count and a selection. Its rows are never stored here, since the
 * template creates it as an owner-data list that asks for their text while painting. Both list
 * paths end up refitting the last column whenever the space for it may have changed.
 */
#include "runtime/ui/win32/controls.h"

// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/ui/win32/wide.h"

namespace rt::ui::win32 {

namespace {

int list_format(Align a) {
    switch (a) {
        case Align::Centre:
            return LVCFMT_CENTER;
        case Align::Right:
            return LVCFMT_RIGHT;
        default:
            return LVCFMT_LEFT;
    }
}

// The last column takes what the others leave of the list's width, as the desktop's lists do: no
// empty strip beside it, and no horizontal scroll bar once the rows need the vertical one.
void fit_last_column(HWND list) {
    auto* header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int n =
        header == nullptr ? 0 : static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    if (n <= 0) return;
    RECT client{};
    GetClientRect(list, &client);
    int used = 0;
    for (int k = 0; k + 1 < n; ++k) {
        used += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(k), 0));
    }
    // The client width already excludes a visible vertical scroll bar. With 300 pixels and earlier
    // columns of 120 and 80, the last gets 100; if the others took 290, it would still get 16, so
    // it can't vanish or go negative.
    const int last = std::max(static_cast<int>(client.right - client.left) - used, 16);
    if (SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(n - 1), 0) != last) {
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(n - 1), MAKELPARAM(last, 0));
    }
}

}  // namespace

void set_up_list(HWND dialog, HWND list, const Control& c) {
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t k = 0; k < c.columns.size(); ++k) {
        const Column& col = c.columns[k];
        // MapDialogRect turns dialog units into pixels using the dialog's font, so the width goes
        // in as the right edge and is read back from there.
        RECT r{0, 0, col.width, 0};
        MapDialogRect(dialog, &r);
        // A named, writable copy, because pszText is a non-const pointer and has to stay valid
        // through the insert message.
        std::wstring title = wide(col.title);
        LVCOLUMNW lc{};
        lc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        // The first column of a list view is always drawn to the left.
        lc.fmt = k == 0 ? LVCFMT_LEFT : list_format(col.align);
        lc.cx = r.right;
        lc.pszText = title.data();
        lc.iSubItem = static_cast<int>(k);
        SendMessageW(list, LVM_INSERTCOLUMNW, k, reinterpret_cast<LPARAM>(&lc));
    }
    fit_last_column(list);
}

void show_list(HWND list, int count, int selected) {
    if (static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) != count) {
        // The flags keep the list from repainting and scrolling by itself when the count changes;
        // the repaint comes once, at the end.
        SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(count),
                     LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        fit_last_column(list);  // the vertical scroll bar may have come or gone
    }
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    none.state = 0;
    // Index -1 addresses every item, so the old selection and focus are cleared before the new one
    // is set, and a selection of -1 leaves the list with none.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    if (selected >= 0) {
        LVITEMW on{};
        on.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        on.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(selected),
                     reinterpret_cast<LPARAM>(&on));
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(selected), FALSE);
    }
    // Needed even when count and selection are unchanged: the rows' contents belong to the
    // program, and the list can't tell that they differ.
    InvalidateRect(list, nullptr, FALSE);
}

int list_top(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0)); }

int list_rows_shown(HWND list) {
    // At least 1, even when the list is too low to show one whole row.
    return std::max(static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)), 1);
}

void set_up_combo(HWND combo, const Control& c) {
    for (const std::string& choice : c.choices) {
        const std::wstring w = wide(choice);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
    }
}

std::string window_text_cp1252(HWND h) {
    const int n = GetWindowTextLengthW(h);
    // One place more than the reported length, for the terminating null that GetWindowTextW
    // writes. The length may be an overestimate, so the string is then cut to what was really
    // copied.
    std::wstring w(static_cast<std::size_t>(std::max(n, 0)) + 1, L'\0');
    const int got = GetWindowTextW(h, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(std::max(got, 0)));
    std::string out;
    for (wchar_t ch : w) {
        // Converted one UTF-16 unit at a time, so that a character with no form drops out alone
        // and the rest of the text survives.
        const std::u16string one(1, static_cast<char16_t>(ch));
        if (auto b = text::from_utf16(one)) out += *b;
    }
    return out;
}

std::optional<std::filesystem::path> common_file_dialog(HWND owner, const FileRequest& request) {
    // "Agenda CSV (*.csv)\0*.csv\0...\0\0": the label, then its patterns.
    std::wstring filter;
    for (const FileFilter& f : request.filters) {
        filter += wide(f.label);
        filter += L'\0';
        filter += wide(f.pattern);
        filter += L'\0';
    }
    // An empty string ends the list of pairs. The nulls are appended as single characters because
    // a wide literal would stop at its first null.
    filter += L'\0';
    // The buffer serves both ways: it holds the suggested name on entry and the chosen path on
    // return. The copy stops one short of its size, so a terminator always remains.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring name = wide(request.name);
    std::copy_n(name.begin(), std::min(name.size(), file.size() - 1), file.begin());
    const std::wstring title = wide(request.title);
    const std::wstring folder = request.folder.wstring();
    std::wstring extension;
    if (!request.filters.empty()) {
        const std::string& p = request.filters.front().pattern;
        // Only a single plain pattern yields a default extension: "*.csv" gives "csv", while "*.*"
        // and "*.csv;*.txt" give none. The dialog wants it without the dot.
        if (p.starts_with("*.") && p.find_first_of("*?;", 2) == std::string::npos) {
            extension = wide(p.substr(2));
        }
    }
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // The program's own folder stays where it is: the agenda is found through it.
    ofn.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    const bool save = request.mode == FileRequest::Mode::Save;
    ofn.Flags |= save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
    const BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    // Giving up and a failure of the dialog both come back as no path.
    if (!ok) return std::nullopt;
    return std::filesystem::path(std::wstring(file.data()));
}

}  // namespace rt::ui::win32
