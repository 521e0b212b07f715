// The long-date setting as the user's settings file holds it (any bytes), read and turned into
// the "d18" picture, then dates written under it. Input: two bytes that pick a serial, then the
// file.

#include <cstdlib>
#include <memory>

#include "calendar/dates.h"
#include "data/globales.h"
#include "fuzz_support.h"
#include "runtime/runtime.h"
#include "runtime/system/clock.h"

namespace {

using rappelette::G;

void install_once() {
    static const bool done = [] {
        const auto config = fuzzsupport::scratch_folder() / "config";
        std::filesystem::create_directories(config / "rappelette");
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        rt::install(std::make_unique<rt::Runtime>());
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    install_once();
    fuzzsupport::Reader in(data, size);
    const auto pick = static_cast<rappelette::LONG>(in.byte() | (in.byte() << 8));
    fuzzsupport::write_file(fuzzsupport::scratch_folder() / "config/rappelette/date-longue",
                            in.rest());

    rappelette::EFFACER_GLOBALES();
    rappelette::PREPARER_IMAGE_D18(rt::system::long_date_pattern());
    fuzzsupport::check(G.IMAGE_D18.PREPAREE && G.IMAGE_D18.NOMBRE >= 1 && G.IMAGE_D18.NOMBRE <= 3,
                       "every pattern gives a picture of one to three elements");
    const auto width = static_cast<std::size_t>(G.IMAGE_D18.LARGEUR);
    for (rappelette::LONG serial : {rappelette::SERIE_MIN, rappelette::SERIE_MAX, 0, -1,
                                    rappelette::SERIE_MAX + 1, 74'549 + pick * 37}) {
        const std::string text = rappelette::FORMATER(serial, "d18");
        // The month names in use have at most nine letters, the room the picture keeps for them.
        fuzzsupport::check(text.size() == width, "a date under the picture fills its width");
    }
    return 0;
}
