#pragma once
// The long-date picture "d18": derived from the long-date pattern, then written for a serial.

#include <string>

#include "data/types.h"

namespace rappelette {

// The serial under the picture in G.IMAGE_D18, derived first from the French pattern when
// start-up never derived it.
std::string ECRIRE_IMAGE_D18(LONG serie);

}  // namespace rappelette
