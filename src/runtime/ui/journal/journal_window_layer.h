#pragma once
// The journal backend: no screen. It writes what a user would see (docs/formats/journal.md) and
// takes the user's part from a script; without a script line left, each window takes its
// default action, and hard bounds make sure that no run loops for ever.

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/journal/journal_session.h"
#include "runtime/ui/queued_window_layer.h"
#include "runtime/ui/window_rules.h"

namespace rt::ui::journal {

struct JournalOptions {
    bool log_events = false;             // one "event" line per event delivered
    bool gain_focus_first = false;       // a window opening brings GainFocus before OpenWindow
    long long max_idle_steps = 200'000;  // default actions in one window before it is closed
    long long max_events = 1'000'000;    // events in one window before it is closed
};

class JournalWindowLayer final : public QueuedWindowLayer {
public:
    // For tests: the script as lines, the journal into `out`, the clock starting at `start`.
    JournalWindowLayer(const std::vector<std::string>& actions, std::ostream& out,
                       system::LocalTime start, JournalOptions options = {});
    explicit JournalWindowLayer(std::shared_ptr<Session> session, JournalOptions options = {});

    int message_box(std::string_view text, std::string_view caption, Icon icon, int buttons,
                    int default_button, int style) override;
    std::optional<std::filesystem::path> choose_file(const FileRequest& request) override;

    const std::shared_ptr<Session>& session() const noexcept { return session_; }

protected:
    void show_halt_box(std::string_view message) override;
    bool wait_for_input(WindowState& s) override;
    long long now_hundredths() const override;
    void on_open(const WindowState& s) override;
    void on_close(const WindowState& s, std::string_view how) override;
    void on_redisplay(const WindowState& s, int control) override;
    void on_focus(const WindowState& s) override;
    void on_caption(const WindowState& s) override;
    void on_event(const WindowState& s, const QueuedEvent& e) override;
    void on_beep() override;
    void on_list(const WindowState& s, std::size_t index) override;

private:
    Line about(std::string_view type, const WindowState& s) const;
    std::vector<std::pair<int, std::string>> texts(const WindowState& s, int only) const;
    void apply(WindowState& s, const Action& a);
    void ignored(const Action& a, std::string_view reason);
    // The control an answer about a list, an entry, a combo or a check box acts on: the focused
    // one when it fits, else the first that does; -1 when none.
    int control_for(const WindowState& s, const Action& a) const;
    void apply_to_control(WindowState& s, const Action& a);
    bool close_at_limit(WindowState& s, std::string_view reason);
    // Answers a box from the script (or by its default); returns the value chosen.
    int answer_box(const std::vector<ShownButton>& buttons, int default_button, bool cancel_shown,
                   bool& by_default);

    std::shared_ptr<Session> session_;
    JournalOptions options_;
    long current_window_ = -1;  // open order of the window the bookkeeping below is for
    bool waiting_ = false;      // an "attendre" is under way
    long long wait_until_ = 0;
    std::deque<int> pending_clicks_;
    long long idle_steps_ = 0;
    long closing_at_limit_ = -1;
};

}  // namespace rt::ui::journal
