#pragma once
// Our message box: the system's icons and text layout, our own button captions.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_rules.h"

namespace rt::ui::win32 {

// Shows the box modally, with the buttons of `model`, and returns the value of the one pressed.
int show_message_box(std::string_view text, std::string_view caption, Icon icon,
                     const MessageBoxModel& model, int style);

}  // namespace rt::ui::win32
