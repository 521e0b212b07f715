#pragma once
// Our message box: the system's icons and text layout, our own button captions.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_layer.h"

namespace rt::ui::win32 {

// Shows the box modally and returns the value of the button pressed. `captions` in the order OK,
// Yes, No, Abort, Retry, Ignore, Cancel, Help.
int show_message_box(std::string_view text, std::string_view caption, Icon icon, int buttons,
                     int default_button, int style, const std::vector<std::string>& captions);

}  // namespace rt::ui::win32
