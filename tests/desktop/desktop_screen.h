#pragma once
// A virtual X display of a test's own (Xvfb) with a small window manager (openbox), the real
// programs on it, and the tools a user's eyes and hands stand for: xdotool, xprop, import.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace desktoptest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildOptions;
using testsupport::ChildProcess;

inline const char* const kTools[] = {"/usr/bin/Xvfb",  "/usr/bin/openbox", "/usr/bin/xdotool",
                                     "/usr/bin/xprop", "/usr/bin/import",  "/usr/bin/convert"};

inline fs::path shots() {
    const fs::path dir = fs::path(RAPPELETTE_BINARY_DIR) / "desktop-screenshots";
    fs::create_directories(dir);
    return dir;
}

// Today's date and its long form, as the program writes it in French by default.
struct Today {
    std::string iso, long_form;
};
inline Today today() {
    static const char* const days[] = {"dimanche", "lundi",    "mardi", "mercredi",
                                       "jeudi",    "vendredi", "samedi"};
    static const char* const months[] = {"janvier",   "février", "mars",     "avril",
                                         "mai",       "juin",    "juillet",  "août",
                                         "septembre", "octobre", "novembre", "décembre"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char iso[16];
    std::strftime(iso, sizeof iso, "%Y-%m-%d", &t);
    return {iso, std::string(days[t.tm_wday]) + " " + std::to_string(t.tm_mday) + " " +
                     months[t.tm_mon] + " " + std::to_string(1900 + t.tm_year)};
}

class DesktopScreen : public ::testing::Test {
protected:
    void SetUp() override {
        prepare();
        if (IsSkipped() || HasFatalFailure()) return;
        pick_display();
        start_display();
    }
    // The tools and the folders; no display yet.
    void prepare() {
        for (const char* tool : kTools) {
            if (!fs::exists(tool)) {
                if (const char* ci = std::getenv("CI");
                    ci != nullptr && std::string(ci) == "true") {
                    FAIL() << tool << " is missing; scripts/deps installs it";
                }
                GTEST_SKIP() << tool
                             << " is missing (apt-get install xvfb openbox xdotool "
                                "x11-utils imagemagick): desktop test skipped";
            }
        }
        fs::create_directories(runtime_dir_);
        fs::permissions(runtime_dir_, fs::perms::owner_all);
        fs::create_directories(agenda_);
    }
    // A display number of our own, free now.
    void pick_display() {
        for (int n = 100 + ::getpid() % 400; n < 1000; ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                continue;
            }
            display_ = ":" + std::to_string(n);
            socket_ = "/tmp/.X11-unix/X" + std::to_string(n);
            return;
        }
        FAIL() << "no display number is free";
    }
    // The server on the number picked, and (unless told not to) its window manager. Another run may
    // take a free-looking number at the same moment: then our server ends at once, and, unless the
    // number must stay the one picked, the next free one is tried.
    void start_display(bool this_number_only = false, bool window_manager = true) {
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, this_number_only ? 1 : 20) << "no display could be had for Xvfb";
            if (attempt > 0) pick_display();
            xvfb_ = std::make_unique<ChildProcess>();
            ASSERT_TRUE(xvfb_->start(
                {"/usr/bin/Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                options(root_.path(), "xvfb")));
            const bool up = until(20s, [&] { return fs::exists(socket_) || !xvfb_->running(); });
            ASSERT_TRUE(up) << "Xvfb did not start";
            std::this_thread::sleep_for(200ms);
            if (xvfb_->running()) break;
        }
        if (!window_manager) return;
        ASSERT_TRUE(openbox_.start({"/usr/bin/openbox"}, options(root_.path(), "openbox")));
        ASSERT_TRUE(until(30s, [&] {
            return tool({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})
                       .find("window id") != std::string::npos;
        })) << "openbox did not start";
    }
    void TearDown() override {
        // The copy the program started of itself is not our child: ended by its own id.
        for (int pid : relaunched_) ::kill(pid, SIGKILL);
    }

    ChildOptions options(const fs::path& cwd, const std::string& tag = "tool") {
        ChildOptions o;
        o.working_dir = cwd;
        for (const auto& [name, value] : testsupport::this_environment()) {
            if (name.rfind("RAPPELETTE_", 0) == 0) o.env[name] = "";
        }
        o.env["DISPLAY"] = display_;
        o.env["WAYLAND_DISPLAY"] = "";
        o.env["QT_QPA_PLATFORM"] = "";
        o.env["XDG_RUNTIME_DIR"] = runtime_dir_.string();
        o.env["XDG_CONFIG_HOME"] = (root_ / "config").string();
        o.env["HOME"] = root_.path().string();
        o.out = root_ / (tag + ".out");
        o.err = root_ / (tag + ".err");
        return o;
    }
    // Runs a tool to its end (bounded) and gives back what it wrote.
    std::string tool(const std::vector<std::string>& argv) {
        ChildProcess c(argv, options(root_.path(), "tool" + std::to_string(++tools_)));
        return c.finish(20s).out;
    }
    std::string editor(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::built_program("src/rappelette-agenda").string());
        ChildProcess c(args, options(agenda_, "editor"));
        const auto f = c.finish(20s);
        EXPECT_EQ(f.code, 0) << f.err;
        return f.out;
    }
    template <class F>
    static bool until(std::chrono::milliseconds limit, F ok) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (ok()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return ok();
    }
    // The windows whose name matches `pattern` (shown ones only, when asked).
    std::vector<std::string> windows(const std::string& pattern, bool shown_only = false,
                                     const char* by = "--name") {
        std::vector<std::string> args = {"/usr/bin/xdotool", "search"};
        if (shown_only) args.push_back("--onlyvisible");
        args.insert(args.end(), {by, pattern});
        std::vector<std::string> ids;
        std::string out = tool(args);
        for (std::size_t at = 0; at < out.size();) {
            std::size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            if (end > at) ids.push_back(out.substr(at, end - at));
            at = end + 1;
        }
        return ids;
    }
    std::string wait_window(const std::string& pattern, std::chrono::milliseconds limit,
                            int not_of_pid = 0) {
        std::string found;
        until(limit, [&] {
            for (const auto& w : windows(pattern, true)) {
                if (not_of_pid == 0 || pid_of(w) != not_of_pid) {
                    found = w;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::string name_of(const std::string& w) {
        std::string n = tool({"/usr/bin/xdotool", "getwindowname", w});
        // Exactly as the window manager has it: no blanks trimmed, only the tool's line end.
        while (!n.empty() && n.back() == '\n') n.pop_back();
        return n;
    }
    int pid_of(const std::string& w) {
        return std::atoi(tool({"/usr/bin/xdotool", "getwindowpid", w}).c_str());
    }
    std::string active() {
        std::string a = tool({"/usr/bin/xdotool", "getactivewindow"});
        if (!a.empty() && a.back() == '\n') a.pop_back();
        return a;
    }
    void screenshot(const std::string& name) {
        tool({"/usr/bin/import", "-window", "root", (shots() / (name + ".png")).string()});
    }
    // How many pixels of the last screenshot `name` inside a window have exactly this colour.
    long pixels(const std::string& name, const std::string& w, const std::string& hex) {
        const std::string g = tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", w});
        auto value = [&](const std::string& key) {
            const auto at = g.find(key + "=");
            return at == std::string::npos ? 0 : std::atoi(g.c_str() + at + key.size() + 1);
        };
        const std::string crop = std::to_string(value("WIDTH")) + "x" +
                                 std::to_string(value("HEIGHT")) + "+" +
                                 std::to_string(value("X")) + "+" + std::to_string(value("Y"));
        const std::string h = tool({"/usr/bin/convert", (shots() / (name + ".png")).string(),
                                    "-crop", crop, "+repage", "-format", "%c", "histogram:info:-"});
        // Lines such as "    412: (255,0,0) #FF0000 red".
        const auto at = h.find(hex);
        if (at == std::string::npos) return 0;
        const auto line = h.rfind('\n', at);
        return std::atol(h.c_str() + (line == std::string::npos ? 0 : line + 1));
    }

    testsupport::TempDir root_;
    fs::path runtime_dir_ = root_ / "run";
    fs::path agenda_ = root_ / "mon agenda";
    std::string display_, socket_;
    std::unique_ptr<ChildProcess> xvfb_;
    ChildProcess openbox_;
    std::vector<int> relaunched_;
    int tools_ = 0;
};

}  // namespace desktoptest
