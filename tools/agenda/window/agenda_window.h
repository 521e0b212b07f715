#pragma once
// « Agenda de Rappelette »: the agenda as a list, searched and sorted, with the event dialog to
// add and change, deletion with its question and its undo. Every change goes through the same
// operations as the commands (operations/events.h), with their messages, shown in boxes.

#include <cstdint>
#include <filesystem>

namespace agenda::window {

// Runs the window on the installed runtime's window layer until it closes.
void run_agenda_window(const std::filesystem::path& folder, std::int32_t today);

}  // namespace agenda::window
