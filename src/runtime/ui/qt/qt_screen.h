#pragma once
// The Linux desktop screen: Qt 6 Widgets. Only this folder includes Qt.

#include <memory>
#include <string>

#include "runtime/ui/window_layer.h"

namespace rt::ui::qt {

// Whether Qt can open a display here (an X11 server or a Wayland compositor that answers, or a
// platform forced through QT_QPA_PLATFORM); `why` (may be null) receives the reason when not.
// Asked before Qt is started, since Qt ends the process when its display cannot be opened.
bool display_available(std::string* why);

// The Qt window layer; starts Qt. Call only when display_available() said yes.
std::unique_ptr<WindowLayer> make_window_layer();

}  // namespace rt::ui::qt
