#include "runtime/ui/terminal/terminal_session.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/ui/terminal/terminfo.h"

namespace rt::ui::terminal::session {

namespace {

// What a signal handler needs to give the terminal back: plain data, set up before the handlers
// can run and never freed, so that it is still there at any moment of the process's end.
struct Saved {
    volatile sig_atomic_t active = 0;
    bool have_modes = false;
    termios modes{};
    char restore[256] = {};
    std::size_t restore_length = 0;
    SCREEN* screen = nullptr;
    bool colours = false;
};
Saved saved;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void append_restore(std::string_view s) {
    if (saved.restore_length + s.size() >= sizeof saved.restore) return;
    std::memcpy(saved.restore + saved.restore_length, s.data(), s.size());
    saved.restore_length += s.size();
}

// Async-signal-safe: the terminal's own modes and the sequences that leave full-screen mode.
void restore_now() {
    if (saved.active == 0) return;
    saved.active = 0;
    if (saved.restore_length > 0)
        (void)!::write(STDOUT_FILENO, saved.restore, saved.restore_length);
    if (saved.have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved.modes);
}

void on_ending_signal(int sig) {
    restore_now();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);  // delivered once this handler returns, the default now ending the process
}

void install_handlers() {
    for (int sig : kEndingSignals) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // started with nohup and the like: stays so
        struct sigaction sa {};
        sa.sa_handler = on_ending_signal;
        ::sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

void leave_at_exit() { leave(); }

// The terminal speaks UTF-8: so must the character handling that draws on it.
void use_utf8() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

bool first_entry() {
    use_utf8();
    saved.have_modes = ::tcgetattr(STDIN_FILENO, &saved.modes) == 0;
    // Ours before the library's: it would otherwise install handlers that do more than a
    // signal handler may.
    install_handlers();
    saved.screen = newterm(nullptr, stdout, stdin);
    if (saved.screen == nullptr) return false;
    set_term(saved.screen);
    for (const char* name : {"rmkx", "sgr0", "cnorm", "rmcup"}) {
        append_restore(terminfo::capability(name));
    }
    // Mouse reports are turned on below; a terminal that has them must stop sending them.
    if (!terminfo::capability("kmous").empty()) append_restore("\033[?1006l\033[?1002l\033[?1000l");
    std::atexit(leave_at_exit);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(60);
    curs_set(0);
    // The cursor is hidden: an update need not bring it back to where the last text ended.
    leaveok(stdscr, TRUE);
    // Our updates are a few cells: not worth looking at the keyboard twice each to cut them short.
    typeahead(-1);
    if (has_colors() == TRUE && start_color() == OK) {
        use_default_colors();
        saved.colours = init_pair(1, COLOR_RED, -1) == OK;
    }
    mousemask(BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED |
                  BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON_SHIFT | BUTTON_CTRL |
                  BUTTON_ALT,
              nullptr);
    mouseinterval(300);
    return true;
}

}  // namespace

bool enter() {
    if (saved.active != 0) return true;
    if (saved.screen == nullptr) {
        if (!first_entry()) return false;
    } else {
        reset_prog_mode();
    }
    saved.active = 1;
    clearok(curscr, TRUE);
    return true;
}

void leave() {
    if (saved.active == 0) return;
    saved.active = 0;
    endwin();
    std::fflush(stdout);
}

bool active() noexcept { return saved.active != 0; }

bool colours() noexcept { return saved.colours; }

}  // namespace rt::ui::terminal::session
