// Time from starting a program to the first top-level window mapped on the X display: the
// program is started with posix_spawn, and the window manager's MapNotify for the window's frame
// is awaited on the root window. Prints the milliseconds and the
// program's process id (it is left running), or fails after ten seconds.
//
//   desktop_first_window PROGRAM [ARG...]     (DISPLAY names the display)

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: desktop_first_window PROGRAM [ARG...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto limit = start + std::chrono::seconds(10);
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    while (std::chrono::steady_clock::now() < limit) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            std::free(e);
            if (mapped) {
                const std::chrono::duration<double, std::milli> ms =
                    std::chrono::steady_clock::now() - start;
                std::printf("%.1f %d\n", ms.count(), static_cast<int>(pid));
                std::fflush(stdout);
                return 0;
            }
        }
        ::poll(&p, 1, 100);
    }
    std::fprintf(stderr, "no window within ten seconds\n");
    return 1;
}
