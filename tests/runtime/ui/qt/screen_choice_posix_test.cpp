// Which screen a run gets, from RAPPELETTE_FENETRES and what the session offers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "runtime/screens.h"
#include "runtime/ui/qt/qt_screen.h"

namespace {

// Sets (or, with nullopt, removes) a variable for one test, and puts it back after.
class ScopedEnv {
public:
    // Keeps the bare pointer to the name for the destructor, so the name must outlive the object;
    // the string literals passed here do.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied before any change, since setenv or unsetenv may invalidate what getenv returned.
        // A variable set to an empty text still counts as set and comes back as such.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ScreenChoice, JournalAndUnknownNamesGiveNoScreen) {
    // An unknown name goes on to the choice made without one: here, with nothing to open.
    ScopedEnv a("DISPLAY", std::nullopt), b("WAYLAND_DISPLAY", std::nullopt),
        c("QT_QPA_PLATFORM", std::nullopt);
    std::vector<std::string> notes;
    EXPECT_EQ(rt::open_screen("journal", notes), nullptr);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(rt::open_screen("gtk", notes), nullptr);
    // "journal" left the list empty, so this one note can only come from "gtk".
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("gtk"), std::string::npos);
}

TEST(ScreenChoice, WithoutAnyDisplayQtIsNotTriedAndTheReasonIsNoted) {
    ScopedEnv a("DISPLAY", std::nullopt), b("WAYLAND_DISPLAY", std::nullopt),
        c("QT_QPA_PLATFORM", std::nullopt);
    std::string why;
    EXPECT_FALSE(rt::ui::qt::display_available(&why));
    EXPECT_FALSE(why.empty());
    std::vector<std::string> notes;
    EXPECT_EQ(rt::open_screen("qt", notes), nullptr);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("l'écran « qt » ne peut pas servir ici : aucun affichage"),
              std::string::npos)
        << notes[0];
}

TEST(ScreenChoice, ADisplayThatDoesNotAnswerIsNoDisplay) {
    // A Wayland socket named by a relative name is looked up under XDG_RUNTIME_DIR, so a folder
    // that does not exist rules out finding one.
    ScopedEnv a("DISPLAY", ":9876"), b("WAYLAND_DISPLAY", "nobody-here"),
        c("XDG_RUNTIME_DIR", "/nonexistent"), d("QT_QPA_PLATFORM", std::nullopt);
    EXPECT_FALSE(rt::ui::qt::display_available(nullptr));
}

TEST(ScreenChoice, APlatformForcedForQtIsTaken) {
    ScopedEnv a("QT_QPA_PLATFORM", "offscreen");
    EXPECT_TRUE(rt::ui::qt::display_available(nullptr));
    ScopedEnv b("DISPLAY", std::nullopt);
    // The second guard on this variable saves "offscreen". Guards are destroyed in reverse order,
    // so it puts that back first, and the first guard then restores the value from before the
    // test.
    ScopedEnv c("QT_QPA_PLATFORM", "xcb");
    EXPECT_FALSE(rt::ui::qt::display_available(nullptr));
}

}  // namespace
