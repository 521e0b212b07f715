#pragma once
// What `verifier` says of the settings' record 2, the look back on missed days.

#include <cstdint>
#include <string>

namespace agenda {

class AgendaFiles;

// " ; rattrapage sur 7 jours" (or " ; pas de rattrapage") for settings of `count` records
// (open), and the records beyond the second, which nothing reads; empty for one record.
std::string look_back_words(AgendaFiles& files, std::int32_t count);

}  // namespace agenda
