#pragma once
// The native side of lists, combos and check boxes, and the common file dialog: what the layer
// asks of the list view (its columns, its count, its selection), and GetOpenFileName /
// GetSaveFileName from a FileRequest.

#include <windows.h>

#include <filesystem>
#include <optional>

#include "runtime/ui/window_def.h"
#include "runtime/ui/window_layer.h"

namespace rt::ui::win32 {

// The list view's columns, in dialog units of its window, and whole-row selection.
void set_up_list(HWND dialog, HWND list, const Control& c);
// The rows it has now, the selection (-1: none) made visible; the first row it shows.
void show_list(HWND list, int count, int selected);
int list_top(HWND list);
int list_rows_shown(HWND list);

// The choices of a combo box.
void set_up_combo(HWND combo, const Control& c);

// The common file dialog, owned by `owner`; nothing when the user gave up.
std::optional<std::filesystem::path> common_file_dialog(HWND owner, const FileRequest& request);

// The text of a window as Windows-1252 (the characters it has no form for are left out).
std::string window_text_cp1252(HWND h);

}  // namespace rt::ui::win32
