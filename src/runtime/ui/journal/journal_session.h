#pragma once
// What the journal's services share: the journal, the virtual clock and the scripted answers.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/sound/sound.h"
#include "runtime/system/clock.h"
#include "runtime/ui/journal/actions.h"
#include "runtime/ui/journal/journal_writer.h"
#include "runtime/ui/journal/virtual_clock.h"

namespace rt::ui::journal {

struct Session {
    Session(std::ostream& out, system::LocalTime start, std::vector<Action> script);
    Session(std::unique_ptr<std::ostream> out, system::LocalTime start, std::vector<Action> script);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Journal journal;
    VirtualClock clock;
    ActionQueue actions;
};

// The runtime's clock, reading the session's virtual clock.
std::unique_ptr<system::Clock> make_clock(std::shared_ptr<Session> s);
// Writes {"type":"sound","file":...}; plays nothing.
std::unique_ptr<sound::Sound> make_sound(std::shared_ptr<Session> s);

// A path as UTF-8 text, for the journal.
std::string path_utf8(const std::filesystem::path& p);

}  // namespace rt::ui::journal
