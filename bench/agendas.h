#pragma once
// Generated agendas for the benchmark: many events, none of them due on the benchmark's day, so
// that every run measures the walk and the rules, never a window.

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// The day every command is run on (RAPPELETTE_HORLOGE); a Monday, the 15th of June.
inline constexpr const char* kBenchClock = "2026-06-15T09:00:00";

// A folder holding EPHEMERI with `events` events (and an empty RAPPELS), made once under `cache`
// and reused while its stamp says it was made by this generator. Returns the folder.
std::filesystem::path cached_agenda(const std::filesystem::path& cache, std::uint32_t events);

// A CSV of `events` lines for the import, none due either.
std::filesystem::path cached_csv(const std::filesystem::path& cache, std::uint32_t events);

// `to`, made empty.
void empty_folder(const std::filesystem::path& to);

// Copies the files of `from` (the agenda and settings) into `to`, made empty first.
void copy_folder(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace bench
