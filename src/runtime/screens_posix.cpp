#include "runtime/screens.h"

namespace rt {

std::unique_ptr<ui::WindowLayer> open_screen(std::string_view requested,
                                             std::vector<std::string>& notes) {
    if (!requested.empty() && requested != "journal") {
        notes.push_back("window backend \"" + std::string(requested) +
                        "\" is not built here; journal used");
    }
    return nullptr;
}

}  // namespace rt
