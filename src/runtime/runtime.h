#pragma once
// The runtime's one instance of each service. main() builds it for the platform (backend chosen
// by the build and by RAPPELETTE_FENETRES); tests build one from fakes.

#include <memory>

#include "runtime/locale/locale.h"
#include "runtime/sound/sound.h"
#include "runtime/store/store.h"
#include "runtime/system/clock.h"
#include "runtime/system/program_start.h"
#include "runtime/system/single_copy.h"
#include "runtime/ui/window_layer.h"

namespace rt {

struct Runtime {
    std::unique_ptr<ui::WindowLayer> ui;
    std::unique_ptr<sound::Sound> sound;
    std::unique_ptr<system::Clock> clock;
    std::unique_ptr<system::ProgramStarter> starter;
    std::unique_ptr<store::Store> store;
    // The lock that keeps this the one copy running on the agenda's folder; null where none is
    // kept (the journal, tests).
    std::unique_ptr<system::SingleCopy> single_copy;
    locale::Locale locale;
    std::string long_date_pattern;  // read once at start-up

    // Applies a localisation setting, and passes button captions on to the window layer.
    void apply(locale::Setting s, std::string_view value);
};

// The installed instance; install() replaces it (tests), runtime() asserts there is one.
Runtime& runtime();
void install(std::unique_ptr<Runtime> r);
std::unique_ptr<Runtime> uninstall();

}  // namespace rt
