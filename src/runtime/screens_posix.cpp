// The screen of a Linux or other POSIX session. RAPPELETTE_FENETRES names one (qt, terminal,
// journal); without it, or when the one named cannot be used here: the desktop when a display
// answers, else the terminal when standard input and output are one, else none for now.
//
// The desktop is a module of its own (rappelette-qt.so, runtime/ui/qt/qt_module.h), opened only
// when a display is named: a run on the terminal or the journal maps no Qt library.

#include "runtime/screens.h"

#if RAPPELETTE_HAVE_QT
#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/system/program_start.h"
#include "runtime/ui/qt/qt_module.h"
#endif
#ifdef RAPPELETTE_HAVE_TERMINAL
#include "runtime/ui/terminal/terminal_window_layer.h"
#endif

#if RAPPELETTE_HAVE_QT && defined(__SANITIZE_ADDRESS__)
// Under the leak checker: what the desktop's own libraries keep until the process ends (D-Bus's
// connection to the session bus, fontconfig's caches) is theirs to free, not ours. The hook must
// be the program's: the checker never looks into a module opened later.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\n";
}
#endif

namespace rt {

namespace {

#if RAPPELETTE_HAVE_QT

bool named(const char* variable) {
    const char* v = std::getenv(variable);
    return v != nullptr && v[0] != '\0';
}

// Where the module may be: beside the program (a build tree), then the installed folder relative
// to it. Both follow from the program's own file, never from a search path or the current folder:
// the agenda's folder is no place to load code from.
std::array<std::filesystem::path, 2> module_places(const std::filesystem::path& program) {
    const std::filesystem::path dir = program.parent_path();
    return {
        dir / RAPPELETTE_QT_MODULE_FILE,
        (dir / RAPPELETTE_QT_MODULE_FROM_PROGRAM / RAPPELETTE_QT_MODULE_FILE).lexically_normal()};
}

// The module's two entry points. The module stays loaded for the rest of the process: the window
// layer's code is in it.
struct QtModule {
    RappeletteQtDisplayFn display_available = nullptr;
    RappeletteQtMakeFn make_window_layer = nullptr;
};

// Fills `m`, or gives false with the reason in `why` (may be null).
bool load_module(QtModule& m, std::string* why) {
    auto no = [&](std::string reason) {
        if (why != nullptr) *why = std::move(reason);
        return false;
    };
    const std::filesystem::path program = system::own_executable();
    if (program.empty()) {
        return no("le fichier du programme est introuvable, donc aussi son module Qt");
    }
    const auto places = module_places(program);
    const std::filesystem::path* found = nullptr;
    for (const auto& p : places) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) {
            found = &p;
            break;
        }
    }
    if (found == nullptr) {
        return no("son module Qt " RAPPELETTE_QT_MODULE_FILE
                  " n'est ni à côté du programme ni dans " +
                  places[1].parent_path().string());
    }
    // Bound lazily, as the libraries a program links are: binding every call of Qt's libraries at
    // load would cost the desktop's start some milliseconds for calls never made.
    ::dlerror();
    void* handle = ::dlopen(found->c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* e = ::dlerror();
        return no("son module Qt ne peut pas être chargé (" +
                  std::string(e != nullptr ? e : found->string()) + ")");
    }
    auto built_for =
        reinterpret_cast<RappeletteQtInterfaceFn>(::dlsym(handle, "rappelette_qt_interface"));
    m.display_available =
        reinterpret_cast<RappeletteQtDisplayFn>(::dlsym(handle, "rappelette_qt_display_available"));
    m.make_window_layer =
        reinterpret_cast<RappeletteQtMakeFn>(::dlsym(handle, "rappelette_qt_make_window_layer"));
    if (built_for == nullptr || m.display_available == nullptr || m.make_window_layer == nullptr ||
        std::strcmp(built_for(), RAPPELETTE_QT_INTERFACE) != 0) {
        // Another build's module: its window layer is not this program's. Left loaded, unused
        // (a module's code may have started threads or registered handlers at load).
        return no("son module Qt " + found->string() +
                  " vient d'une autre construction du programme");
    }
    return true;
}

#endif  // RAPPELETTE_HAVE_QT

std::unique_ptr<ui::WindowLayer> qt_screen(std::string* why) {
#if RAPPELETTE_HAVE_QT
    // The cheap part first: without a display named, Qt would have nothing to open.
    if (!named("QT_QPA_PLATFORM") && !named("WAYLAND_DISPLAY") && !named("DISPLAY")) {
        if (why != nullptr) {
            *why =
                "aucun affichage X ni compositeur Wayland n'est nommé (DISPLAY, "
                "WAYLAND_DISPLAY)";
        }
        return nullptr;
    }
    QtModule m;
    if (!load_module(m, why)) return nullptr;
    std::array<char, 512> reason{};
    if (m.display_available(reason.data(), reason.size()) == 0) {
        if (why != nullptr) *why = reason.data();
        return nullptr;
    }
    std::unique_ptr<ui::WindowLayer> layer(m.make_window_layer());
    if (!layer && why != nullptr) *why = "l'écran Qt n'a pas pu démarrer";
    return layer;
#else
    if (why != nullptr) *why = "cette construction n'a pas Qt";
    return nullptr;
#endif
}

std::unique_ptr<ui::WindowLayer> terminal_screen(std::string* why) {
#ifdef RAPPELETTE_HAVE_TERMINAL
    if (ui::terminal::usable()) return ui::terminal::make_window_layer();
    if (why != nullptr) {
        *why = "l'entrée et la sortie standard ne sont pas un terminal utilisable";
    }
#else
    if (why != nullptr) *why = "cette construction n'a pas d'écran terminal";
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
        if (screen) return screen;
        notes.push_back(unusable_screen_note(requested, why));
    } else if (!requested.empty()) {
        notes.push_back(unknown_screen_note(requested));
    }
    if (auto screen = qt_screen(nullptr)) return screen;
    if (auto screen = terminal_screen(nullptr)) return screen;
    return nullptr;
}

}  // namespace rt
