#include "runtime/screens.h"
#include "runtime/ui/win32/win32_window_layer.h"

namespace rt {

// The native dialogs unless the journal is asked for; "win32" names them too, and any other name
// gets them with a note.
std::unique_ptr<ui::WindowLayer> open_screen(std::string_view requested,
                                             std::vector<std::string>& notes) {
    if (requested == "journal") return nullptr;
    if (!requested.empty() && requested != "win32") notes.push_back(unknown_screen_note(requested));
    return ui::win32::make_win32_window_layer();
}

}  // namespace rt
