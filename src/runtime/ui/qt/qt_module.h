#pragma once
// The boundary of the desktop screen module (rappelette-qt.so). The program opens the module only
// when it picks the desktop, so that a run on the terminal or the journal loads no Qt library.
// Nothing of Qt crosses it: plain C entry points, and the window layer given back as the
// program's own interface. No Qt header here: the program includes this file.

#include <cstddef>

namespace rt::ui {
class WindowLayer;
}

// The module's file name: beside the program (a build tree), else in the installed folder.
#define RAPPELETTE_QT_MODULE_FILE "rappelette-qt.so"

extern "C" {

// The interface the module was built for (the build's RAPPELETTE_QT_INTERFACE: the version, the
// compiler and a digest of the window layer's headers). The program takes the module only when
// it is the program's own.
using RappeletteQtInterfaceFn = const char* (*)();
const char* rappelette_qt_interface();

// 1 when Qt can open a display here (rt::ui::qt::display_available), else 0 with the reason in
// `why`: at most why_size - 1 bytes and a NUL (nothing when why is null or why_size is 0).
using RappeletteQtDisplayFn = int (*)(char* why, std::size_t why_size);
int rappelette_qt_display_available(char* why, std::size_t why_size);

// A new window layer on the desktop (starts Qt), the caller's to delete; null when it cannot be
// made. Call only after rappelette_qt_display_available() said 1.
using RappeletteQtMakeFn = rt::ui::WindowLayer* (*)();
rt::ui::WindowLayer* rappelette_qt_make_window_layer();

}  // extern "C"
