// The screen of a Linux or other POSIX session. RAPPELETTE_FENETRES names one (qt, terminal,
// journal); without it: the desktop when a display answers, else the terminal when standard input
// and output are one, else the journal.

#include "runtime/screens.h"

#if RAPPELETTE_HAVE_QT
#include "runtime/ui/qt/qt_screen.h"
#endif
#ifdef RAPPELETTE_HAVE_TERMINAL
#include "runtime/ui/terminal/terminal_window_layer.h"
#endif

namespace rt {

namespace {

std::unique_ptr<ui::WindowLayer> qt_screen(std::string* why) {
#if RAPPELETTE_HAVE_QT
    if (ui::qt::display_available(why)) return ui::qt::make_window_layer();
#else
    if (why != nullptr) *why = "this build has no Qt";
#endif
    return nullptr;
}

std::unique_ptr<ui::WindowLayer> terminal_screen(std::string* why) {
#ifdef RAPPELETTE_HAVE_TERMINAL
    if (ui::terminal::usable()) return ui::terminal::make_window_layer();
    if (why != nullptr) *why = "standard input and output are not a terminal that can be driven";
#else
    if (why != nullptr) *why = "this build has no terminal screen";
#endif
    return nullptr;
}

}  // namespace

std::unique_ptr<ui::WindowLayer> open_screen(std::string_view requested,
                                             std::vector<std::string>& notes) {
    if (requested == "journal") return nullptr;
    std::string why;
    if (requested == "qt" || requested == "terminal") {
        auto screen = requested == "qt" ? qt_screen(&why) : terminal_screen(&why);
        if (!screen) {
            notes.push_back("window backend \"" + std::string(requested) +
                            "\" cannot be used: " + why + "; journal used");
        }
        return screen;
    }
    if (!requested.empty()) {
        notes.push_back("window backend \"" + std::string(requested) +
                        "\" is not built here; journal used");
        return nullptr;
    }
    if (auto screen = qt_screen(nullptr)) return screen;
    if (auto screen = terminal_screen(nullptr)) return screen;
    return nullptr;
}

}  // namespace rt
