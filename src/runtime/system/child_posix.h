#pragma once
// For a child between fork and exec (POSIX only): async-signal-safe calls only.

#include <signal.h>

namespace rt::system {

// Handlers and the blocked set survive exec; the new program must start with the defaults, not
// with whatever this process had set up for itself.
inline void reset_signals_for_exec() noexcept {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace rt::system
