// A desktop screen module of another build: the right entry points, another interface. The
// program must leave it unused (qt_module_posix_test.cpp).

#include <cstdlib>

#include "runtime/ui/qt/qt_module.h"

extern "C" {

const char* rappelette_qt_interface() { return "0.0.0 another build"; }

int rappelette_qt_display_available(char*, std::size_t) { return 1; }

rt::ui::WindowLayer* rappelette_qt_make_window_layer() { std::abort(); }

}  // extern "C"
