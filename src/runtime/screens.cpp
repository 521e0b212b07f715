/*
 * Words the notes open_screen() leaves when a requested screen is refused; both announce another
 * choice, because the search then goes on as if none were named.
 */
#include "runtime/screens.h"

#include <string>

namespace rt {

std::string unusable_screen_note(std::string_view requested, std::string_view why) {
    return "l'écran « " + std::string(requested) +
           " » ne peut pas servir ici : " + std::string(why) + " ; un autre écran est cherché";
}

std::string unknown_screen_note(std::string_view requested) {
    return "l'écran « " + std::string(requested) +
           " » n'existe pas dans cette construction ; un autre écran est "
           "cherché";
}

}  // namespace rt
