#include "runtime/screens.h"

#ifdef RAPPELETTE_HAVE_TERMINAL
#include "runtime/ui/terminal/terminal_window_layer.h"
#endif

namespace rt {

std::unique_ptr<ui::WindowLayer> open_screen(std::string_view requested,
                                             std::vector<std::string>& notes) {
#ifdef RAPPELETTE_HAVE_TERMINAL
    // The terminal: when asked for, or when standard input and output are one and no other
    // screen was chosen.
    if (requested == "terminal" || requested.empty()) {
        if (ui::terminal::usable()) return ui::terminal::make_window_layer();
        if (!requested.empty()) {
            notes.push_back(
                "window backend \"terminal\": standard input and output are not a terminal "
                "that can be driven; journal used");
            return nullptr;
        }
    }
#endif
    if (!requested.empty() && requested != "journal") {
        notes.push_back("window backend \"" + std::string(requested) +
                        "\" is not built here; journal used");
    }
    return nullptr;
}

}  // namespace rt
