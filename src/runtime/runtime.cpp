/*
 * Holds the process's one Runtime in a function-local static: install() replaces it, runtime()
 * lends it, uninstall() moves it out and leaves null.
 */
#include "runtime/runtime.h"

#include <cassert>

namespace rt {

namespace {
// The one runtime instance of the process.
std::unique_ptr<Runtime>& instance() {
    static std::unique_ptr<Runtime> r;
    return r;
}
}  // namespace

void Runtime::apply(locale::Setting s, std::string_view value) {
    locale.set(s, value);
    // Captions are read back after set(), so the layer gets the updated ones; without a layer only
    // the locale changes.
    if (s == locale::Setting::ButtonCaptions && ui) ui->set_button_captions(locale.button_captions());
}

Runtime& runtime() {
    assert(instance() && "rt::install() must run first");
    return *instance();
}

void install(std::unique_ptr<Runtime> r) { instance() = std::move(r); }

std::unique_ptr<Runtime> uninstall() { return std::move(instance()); }

}  // namespace rt
