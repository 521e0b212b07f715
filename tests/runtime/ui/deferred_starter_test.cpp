// The start of a fresh copy hands it what it needs to go on where this one stopped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform_runtime.h"
#include "runtime/ui/journal/journal_session.h"

namespace rt {
namespace {

// Records, for every start, the two variables the copy would find in its environment.
class SeenStarter final : public system::ProgramStarter {
public:
    struct Seen {
        std::optional<std::string> clock, starts;
    };
    explicit SeenStarter(std::vector<Seen>& seen) : seen_(seen) {}
    bool start(const std::filesystem::path&, const std::filesystem::path&) override {
        seen_.push_back({read("RAPPELETTE_HORLOGE"), read("RAPPELETTE_LANCEMENTS")});
        return true;
    }

private:
    static std::optional<std::string> read(const char* name) {
        const char* v = std::getenv(name);
        return v == nullptr ? std::nullopt : std::optional<std::string>(v);
    }
    std::vector<Seen>& seen_;
};

// Sets a variable for one test and puts the old value back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        set_environment_variable(name, value);
    }
    ~ScopedVariable() { set_environment_variable(name_, old_.value_or("")); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Ten o'clock on a Monday.
constexpr system::LocalTime kTenOClock{.year = 2025, .month = 3, .day = 3, .hour = 10};

std::vector<SeenStarter::Seen> run_with_clock_variable(const std::string& value,
                                                       long long hundredths_gone) {
    ScopedVariable clock("RAPPELETTE_HORLOGE", value);
    ScopedVariable starts("RAPPELETTE_LANCEMENTS", "3");
    std::ostringstream out;
    auto session =
        std::make_shared<ui::journal::Session>(out, kTenOClock, std::vector<ui::journal::Action>{});
    session->clock.advance(hundredths_gone);
    std::vector<SeenStarter::Seen> seen;
    DeferredStarter d(std::make_unique<SeenStarter>(seen), session, 3);
    d.start("/opt/ravelot", "/tmp");
    EXPECT_TRUE(seen.empty());  // nothing before the end of the run
    d.run();
    return seen;
}

TEST(DeferredStarter, AVirtualClockGoesOnInTheCopyFromWhereThisOneStopped) {
    // An hour's wait less a second, then a day and a half more.
    for (long long gone : {359'900LL, 359'900LL + 12'960'000LL + 37}) {
        auto seen = run_with_clock_variable("2025-03-03T10:00:00", gone);
        ASSERT_EQ(seen.size(), 1u);
        ui::journal::VirtualClock expected(kTenOClock);
        expected.advance(gone);
        EXPECT_EQ(seen[0].clock, system::format_local_time(expected.now()));
        EXPECT_EQ(seen[0].starts, "2");
    }
}

TEST(DeferredStarter, AClockTheCopyDidNotUseIsLeftAsItWas) {
    // Malformed here, so this copy ran on the real time: the next one does the same.
    auto seen = run_with_clock_variable("demain", 1'000);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].clock.value_or(""), "demain");
}

}  // namespace
}  // namespace rt
