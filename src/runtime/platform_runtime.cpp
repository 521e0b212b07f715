#include "runtime/platform_runtime.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string_view>
#include <thread>

#include "runtime/journal_runtime.h"
#include "runtime/screens.h"
#include "runtime/system/user_log.h"
#include "runtime/ui/journal/journal_window_layer.h"

#ifdef RAPPELETTE_HAVE_TERMINAL
#include "runtime/ui/terminal/terminal_window_layer.h"
#endif

namespace rt {

namespace journal = ui::journal;

namespace {

std::string_view environment(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string_view() : std::string_view(v);
}

// RAPPELETTE_LANCEMENTS: how many real starts the chain of copies may still make (journal only).
int generations_from_environment() {
    std::string_view v = environment("RAPPELETTE_LANCEMENTS");
    int n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc{} || r.ptr != v.data() + v.size() || n < 0) return 0;
    return n > 100 ? 100 : n;
}

std::unique_ptr<Runtime> assemble(const std::filesystem::path& directory,
                                  std::shared_ptr<journal::Session> session,
                                  journal::JournalOptions options,
                                  std::unique_ptr<system::ProgramStarter> real, int generations) {
    auto r = std::make_unique<Runtime>();
    r->ui = std::make_unique<journal::JournalWindowLayer>(session, options);
    r->sound = journal::make_sound(session);
    r->clock = journal::make_clock(session);
    r->starter = std::make_unique<DeferredStarter>(std::move(real), session, generations);
    r->store = std::make_unique<store::Store>(directory);
    return r;
}

// RAPPELETTE_ATTENTE_ECRAN: how many seconds a start with no screen waits for the display to
// answer (0 to 3600); two minutes when unset or not such a number, the time a desktop that starts
// slowly may take after the login has started its programs.
std::chrono::seconds display_wait_from_environment() {
    std::string_view v = environment("RAPPELETTE_ATTENTE_ECRAN");
    int n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc{} || r.ptr != v.data() + v.size() || n < 0 || n > 3600) {
        return std::chrono::minutes(2);
    }
    return std::chrono::seconds(n);
}

// A waiting copy makes way at its next second; one that shows its events does so only once the
// user has seen them, which is not waited for.
constexpr std::chrono::seconds kTakeOverPatience{15};

std::unique_ptr<Runtime> make_runtime_on_a_screen(const std::filesystem::path& directory,
                                                  std::string_view requested) {
    std::vector<std::string> notes;
    auto screen = open_screen(requested, notes);
    // At a login the program may start before the desktop answers: asked again every second,
    // for a while. Nothing has been read nor shown yet.
    const auto bound = display_wait_from_environment();
    for (std::chrono::seconds waited{0}; !screen && waited < bound; ++waited) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::vector<std::string> again;
        screen = open_screen({}, again);
    }
    for (const auto& n : notes) system::write_user_log(n);
    if (screen) {
        // One copy per agenda: a copy already waiting on this folder makes way for this one,
        // which is what a user starting the reminder by hand expects to see.
        std::unique_ptr<system::SingleCopy> single;
        const auto taken = system::take_over_folder(directory, kTakeOverPatience, single);
        if (taken == system::TakeOver::OtherStays) {
            // No box: the other copy's windows are the user's business now; said where a start
            // by hand or at login can be seen, without waiting for anyone.
            system::say_on_the_way_out("une autre copie de Rappelette montre déjà ce dossier (" +
                                       journal::path_utf8(directory) +
                                       ") et ne s'est pas arrêtée : celle-ci s'arrête");
            system::send_desktop_notification(
                "Rappelette est déjà ouvert",
                "Une autre copie montre déjà les évènements de ce dossier : celle-ci s'arrête.");
            return nullptr;
        }
        auto r = make_screen_runtime(directory, std::move(screen));
        r->single_copy = std::move(single);
        return r;
    }

    // Nobody would see the day: the program ends before the scan, so nothing is marked seen and
    // the next start announces it.
    const std::string text =
        "aucun écran ne répond (ni affichage, ni terminal) après " + std::to_string(bound.count()) +
        " secondes d'attente : Rappelette s'arrête sans rien annoncer ; les évènements du jour "
        "seront annoncés au prochain démarrage (dossier " +
        journal::path_utf8(directory) + ")";
    system::say_on_the_way_out(text);
    system::send_desktop_notification(
        "Rappelette n'a pas pu s'afficher",
        "Aucun écran n'a répondu. Les évènements du jour seront annoncés au prochain démarrage.");
    return nullptr;
}

}  // namespace

std::unique_ptr<Runtime> make_screen_runtime(const std::filesystem::path& directory,
                                             std::unique_ptr<ui::WindowLayer> screen) {
    std::unique_ptr<system::ProgramStarter> starter;
    bool on_terminal = false;
#ifdef RAPPELETTE_HAVE_TERMINAL
    // From a terminal the new copy takes this one's place in it (runtime/ui/terminal).
    on_terminal = ui::terminal::is_terminal_layer(*screen);
    if (on_terminal) starter = ui::terminal::make_relaunch_starter();
#endif
    if (!starter) starter = system::make_system_starter();
    auto r = std::make_unique<Runtime>();
    r->ui = std::move(screen);
    // The sound's notes go to standard error, but not over the text windows drawn there.
    r->sound = sound::make_system_sound(!on_terminal);
    r->clock = system::make_system_clock();
    r->starter = std::make_unique<DeferredStarter>(std::move(starter), nullptr);
    r->store = std::make_unique<store::Store>(directory);
    return r;
}

std::unique_ptr<Runtime> make_journal_runtime(const std::filesystem::path& directory,
                                              const std::vector<std::string>& actions,
                                              std::ostream& out, system::LocalTime start,
                                              journal::JournalOptions options) {
    auto session = std::make_shared<journal::Session>(out, start, journal::parse_actions(actions));
    return assemble(directory, std::move(session), options, nullptr, 0);
}

std::unique_ptr<Runtime> make_platform_runtime(const std::filesystem::path& directory) {
    const std::string_view requested = environment("RAPPELETTE_FENETRES");
    if (requested != "journal") return make_runtime_on_a_screen(directory, requested);

    std::vector<std::string> notes;

    // The clock: the real local time, or the one a test or a demonstration asks for.
    system::LocalTime start = system::make_system_clock()->now();
    if (std::string_view h = environment("RAPPELETTE_HORLOGE"); !h.empty()) {
        if (auto t = system::parse_local_time(h)) {
            start = *t;
        } else {
            notes.push_back("RAPPELETTE_HORLOGE is not AAAA-MM-JJTHH:MM:SS; real time used");
        }
    }

    std::vector<journal::Action> script;
    if (std::string_view a = environment("RAPPELETTE_ACTIONS"); !a.empty()) {
        std::filesystem::path file{std::string(a)};
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            journal::ScriptReport read;
            script = journal::read_actions_file(file, &read);
            if (read.cut) {
                notes.push_back(
                    "RAPPELETTE_ACTIONS is longer than a script may be; the rest is left unread");
            }
        } else {
            notes.push_back("RAPPELETTE_ACTIONS names no readable file; no answers scripted");
        }
    }

    std::shared_ptr<journal::Session> session;
    if (std::string_view j = environment("RAPPELETTE_JOURNAL"); !j.empty()) {
        auto file = std::make_unique<std::ofstream>(std::filesystem::path{std::string(j)},
                                                    std::ios::app | std::ios::binary);
        if (*file) {
            session = std::make_shared<journal::Session>(std::move(file), start, std::move(script));
        } else {
            notes.push_back("RAPPELETTE_JOURNAL cannot be written; standard output used");
        }
    }
    if (!session) session = std::make_shared<journal::Session>(std::cout, start, std::move(script));

    const int generations = generations_from_environment();
    session->journal.write(journal::Line("begin")
                               .utf8("backend", "journal")
                               .utf8("directory", journal::path_utf8(directory))
                               .number("actions", static_cast<long long>(session->actions.size())));
    for (const auto& n : notes) session->journal.write(journal::Line("note").utf8("text", n));

    auto real = generations > 0 ? system::make_system_starter() : nullptr;
    return assemble(directory, std::move(session), {}, std::move(real), generations);
}

DeferredStarter::DeferredStarter(std::unique_ptr<system::ProgramStarter> real,
                                 std::shared_ptr<journal::Session> session, int generations_left)
    : real_(std::move(real)), session_(std::move(session)), generations_left_(generations_left) {}

bool DeferredStarter::start(const std::filesystem::path& program,
                            const std::filesystem::path& working_directory) {
    if (session_) {
        session_->journal.write(journal::Line("start")
                                    .utf8("program", journal::path_utf8(program))
                                    .utf8("directory", journal::path_utf8(working_directory))
                                    .boolean("started", false)
                                    .boolean("deferred", real_ != nullptr));
    }
    if (real_) pending_.emplace_back(program, working_directory);
    return true;
}

void DeferredStarter::run() {
    auto requests = std::move(pending_);
    pending_.clear();
    if (session_) session_->journal.write(journal::Line("end"));
    for (const auto& [program, directory] : requests) {
        // The copy started may itself start one fewer; and a virtual clock goes on in it from
        // where this copy's stopped, not from this copy's own start.
        if (session_) {
            set_environment_variable(
                "RAPPELETTE_LANCEMENTS",
                std::to_string(generations_left_ > 0 ? generations_left_ - 1 : 0));
            if (system::parse_local_time(environment("RAPPELETTE_HORLOGE"))) {
                set_environment_variable("RAPPELETTE_HORLOGE",
                                         system::format_local_time(session_->clock.now()));
            }
            session_->journal.stream().flush();
        }
        const bool ok = real_->start(program, directory);
        if (session_) {
            session_->journal.write(journal::Line("started")
                                        .utf8("program", journal::path_utf8(program))
                                        .boolean("ok", ok));
        }
    }
}

void run_deferred_starts() {
    Runtime& r = runtime();
    // The fresh copy becomes the one that runs on the folder: ours is let go of first.
    r.single_copy.reset();
    auto* d = dynamic_cast<DeferredStarter*>(r.starter.get());
    if (d == nullptr) return;
    d->run();
}

}  // namespace rt
