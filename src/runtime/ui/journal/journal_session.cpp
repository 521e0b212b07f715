/*
 * Builds the state that the journal's services share, and the adapters that present it to the
 * runtime as a clock and as a sound output. Each adapter holds a shared_ptr to the Session, so the
 * journal and the virtual time live on until the last service using them is released.
 */
#include "runtime/ui/journal/journal_session.h"

namespace rt::ui::journal {

Session::Session(std::ostream& out, system::LocalTime start, std::vector<Action> script)
    : journal(out), clock(start), actions(std::move(script)) {
    // The journal keeps a bare pointer to this sibling member. It stays valid because a Session
    // can be neither copied nor moved.
    journal.set_clock(&clock);
}

Session::Session(std::unique_ptr<std::ostream> out, system::LocalTime start,
                 std::vector<Action> script)
    : journal(std::move(out)), clock(start), actions(std::move(script)) {
    journal.set_clock(&clock);
}

std::string path_utf8(const std::filesystem::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

namespace {

class SessionClock final : public system::Clock {
public:
    explicit SessionClock(std::shared_ptr<Session> s) : s_(std::move(s)) {}
    system::LocalTime now() override { return s_->clock.now(); }

private:
    std::shared_ptr<Session> s_;
};

class SessionSound final : public sound::Sound {
public:
    explicit SessionSound(std::shared_ptr<Session> s) : s_(std::move(s)) {}
    void play_async(std::string_view file_name) override {
        s_->journal.write(Line("sound").text("file", file_name));
    }

private:
    std::shared_ptr<Session> s_;
};

}  // namespace

std::unique_ptr<system::Clock> make_clock(std::shared_ptr<Session> s) {
    return std::make_unique<SessionClock>(std::move(s));
}
std::unique_ptr<sound::Sound> make_sound(std::shared_ptr<Session> s) {
    return std::make_unique<SessionSound>(std::move(s));
}

}  // namespace rt::ui::journal
