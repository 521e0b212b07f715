/*
 * Checks how the agenda editor reads typed dates, durations, whole numbers and clock settings, and
 * how it writes durations and quoted text back. The parsers return a result that is true when it
 * holds a value and carries a message in its error field otherwise, so the table-driven tests
 * settle that question before they look at the value. Tables pair a text with its expected value
 * or with a mark for refusal. The tests share no state and may run in any order.
 */
#include "text/input.h"

#include <gtest/gtest.h>

#include "calendar/dates.h"

namespace agenda {
namespace {

using rappelette::SERIE_DE_DATE;

// Serial 0 can mark a refusal because the earliest year accepted starts higher: 01/01/1801 is
// serial 4.
struct DateCase {
    std::string text;
    std::int32_t serial;   // 0: refused
    std::string fragment;  // part of the message when refused
};

class DateInput : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateInput, ReadsOrRefuses) {
    const DateCase& c = GetParam();
    auto r = parse_date(c.text);
    if (c.serial != 0) {
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(*r, c.serial);
    } else {
        ASSERT_FALSE(r);
        // The fragment tells one refusal from another, so a date refused for the wrong reason
        // still fails here.
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
    }
}

// The refusals separate well-formed dates that do not exist, years out of range, and forms that
// are not accepted. 1900 is not a leap year, so its 29 February is refused, while that of 2000 is
// read. Four-digit years are required, and slashes go with the day first, dashes with the year
// first.
INSTANTIATE_TEST_SUITE_P(Table, DateInput,
                         ::testing::Values(DateCase{"05/02/2025", SERIE_DE_DATE(2025, 2, 5), ""},
                                           DateCase{"5/2/2025", SERIE_DE_DATE(2025, 2, 5), ""},
                                           DateCase{" 2025-02-05 ", SERIE_DE_DATE(2025, 2, 5), ""},
                                           DateCase{"2000-02-29", SERIE_DE_DATE(2000, 2, 29), ""},
                                           DateCase{"01/01/1801", 4, ""},
                                           DateCase{"31/12/9999", 2'994'626, ""},
                                           DateCase{"29/02/1900", 0, "cette date n'existe pas"},
                                           DateCase{"31/04/2025", 0, "cette date n'existe pas"},
                                           DateCase{"00/01/2025", 0, "cette date n'existe pas"},
                                           DateCase{"01/13/2025", 0, "cette date n'existe pas"},
                                           DateCase{"31/12/1800", 0, "entre 1801 et 9999"},
                                           DateCase{"05/02/25", 0, "JJ/MM/AAAA ou AAAA-MM-JJ"},
                                           DateCase{"2025/02/05", 0, "JJ/MM/AAAA ou AAAA-MM-JJ"},
                                           DateCase{"05-02-2025", 0, "JJ/MM/AAAA ou AAAA-MM-JJ"},
                                           DateCase{"05/02/2025x", 0, "JJ/MM/AAAA ou AAAA-MM-JJ"},
                                           DateCase{"demain", 0, "n'est pas une date"},
                                           DateCase{"", 0, "n'est pas une date"}));

// The mark for refusal is -1 here, since 0 is a duration that can be read.
struct DurationCase {
    std::string text;
    std::int32_t hundredths;  // -1: refused
};

class DurationInput : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationInput, ReadsOrRefuses) {
    auto r = parse_duration(GetParam().text);
    if (GetParam().hundredths >= 0) {
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(*r, GetParam().hundredths);
    } else {
        EXPECT_FALSE(r) << GetParam().text;
        EXPECT_FALSE(r.error.empty());
    }
}

// Values are hundredths of a second: 2h05m10s is 7,510 s, hence 751,000. A number after the last
// unit counts in the next smaller one, so 1m30 is 90 s, but 1s30 has no smaller unit to use. Units
// must go from large to small without repeating, and a decimal part must be the last one. The
// largest whole second that fits is 5965h13m56s, or 2,147,483,600; one second more passes
// 2,147,483,647.
INSTANTIATE_TEST_SUITE_P(
    Table, DurationInput,
    ::testing::Values(
        DurationCase{"0", 0}, DurationCase{"1h30", 540'000}, DurationCase{"1h30m", 540'000},
        DurationCase{"1 h 30 min", 540'000}, DurationCase{"45m", 270'000},
        DurationCase{"45min", 270'000}, DurationCase{"90s", 9'000}, DurationCase{"1m30", 9'000},
        DurationCase{"2h05m10s", 751'000}, DurationCase{"1H", 360'000},
        DurationCase{"5965h", 2'147'400'000}, DurationCase{"5966h", -1}, DurationCase{"90", -1},
        DurationCase{"", -1}, DurationCase{"1h2h", -1}, DurationCase{"30m1h", -1},
        DurationCase{"1s30", -1}, DurationCase{"h", -1}, DurationCase{"-5m", -1},
        DurationCase{"99999999999999999999s", -1},
        // Longer than a day is a real interval; the LONG of hundredths is the cap.
        DurationCase{"48h", 17'280'000}, DurationCase{"200h30", 72'180'000},
        DurationCase{"5965h13m56s", 2'147'483'600}, DurationCase{"5965h13m57s", -1},
        DurationCase{"0h358m", 2'148'000}, DurationCase{"2147483647s", -1},
        // Days, decimals and a clock's way of writing it.
        DurationCase{"2j", 17'280'000}, DurationCase{"1j12h", 12'960'000},
        DurationCase{"1,5h", 540'000}, DurationCase{"1.5h", 540'000}, DurationCase{"0,25m", 1'500},
        DurationCase{"2,5s", 250}, DurationCase{"1,5", -1}, DurationCase{"1,5h30", -1},
        DurationCase{"1,h", -1}, DurationCase{"h1j", -1}, DurationCase{"01:30", 540'000},
        DurationCase{"1:30:15", 541'500}, DurationCase{"0:00", 0}, DurationCase{"25:00", 9'000'000},
        DurationCase{"1:60", -1}, DurationCase{"1:5", -1}, DurationCase{"1:30:", -1},
        DurationCase{"1:30:00:00", -1}, DurationCase{":30", -1}, DurationCase{"5966:00", -1},
        DurationCase{"249j", -1}));

// A text too long for the field must be told the limit, not that it is malformed. The twenty-digit
// number would not even fit 64 bits, so overflow while reading the digits has to end in the same
// message.
TEST(DurationInput, NamesTheLimitOfTheField) {
    for (const char* text : {"5966h", "5965h13m57s", "99999999999999999999s", "6000h"}) {
        auto r = parse_duration(text);
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error.find("elle dépasse 5965 h 13 min 56,47 s, soit 248 jours 13 h 13 min "
                               "56,47 s, le plus long intervalle que RAPPELS puisse garder"),
                  std::string::npos)
            << r.error;
    }
}

TEST(DurationText, ReadsBackWhatItShows) {
    EXPECT_EQ(format_duration(540'000), "1 h 30 min");
    // 9,025 hundredths are 90.25 s; the fraction is written with a decimal comma.
    EXPECT_EQ(format_duration(9'025), "1 min 30,25 s");
    EXPECT_EQ(format_duration(105), "1,05 s");
    EXPECT_EQ(format_duration(0), "0");
    // A negative length is shown as zero instead of with a sign.
    EXPECT_EQ(format_duration(-3), "0");
    // From a day on, the days too.
    EXPECT_EQ(format_duration(8'639'900), "23 h 59 min 59 s");
    // 8,640,000 hundredths are exactly 24 h, the first length that gets the form in days as well.
    EXPECT_EQ(format_duration(8'640'000), "24 h, soit 1 jour");
    EXPECT_EQ(format_duration(18'540'000), "51 h 30 min, soit 2 jours 3 h 30 min");
    // 248 days make 5,952 h, which leaves 13 h of the 5,965; the two forms must describe the same
    // length.
    EXPECT_EQ(format_duration(2'147'483'647),
              "5965 h 13 min 56,47 s, soit 248 jours 13 h 13 min 56,47 s");
}

TEST(IntegerInput, KeepsToTheSigned32BitRange) {
    EXPECT_EQ(*parse_integer("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would
    // apply to that literal only afterwards.
    EXPECT_EQ(*parse_integer("-2147483648"), -2147483647 - 1);
    EXPECT_FALSE(parse_integer("2147483648"));
    EXPECT_FALSE(parse_integer("-2147483649"));
    EXPECT_FALSE(parse_integer("12a"));
    EXPECT_FALSE(parse_integer("-"));
    // Record numbers start at 1, so 0 is refused here although it is a valid integer.
    EXPECT_FALSE(parse_record_number("0"));
    EXPECT_EQ(*parse_record_number("7"), 7);
}

TEST(ClockInput, TakesTheJournalForm) {
    auto t = parse_clock("2025-02-05T09:30:15");
    ASSERT_TRUE(t) << t.error;
    EXPECT_EQ(t->year, 2025);
    EXPECT_EQ(t->month, 2);
    EXPECT_EQ(t->day, 5);
    EXPECT_EQ(t->hour, 9);
    EXPECT_EQ(t->second, 15);
    // The day is checked against its month, and midnight is 00:00:00 of the next day, never hour
    // 24.
    EXPECT_FALSE(parse_clock("2025-02-30T09:30:15"));
    EXPECT_FALSE(parse_clock("2025-02-05T24:00:00"));
}

// Day, hour and millisecond are compared only when read is true; refused rows fill them with
// zeros.
struct ClockCase {
    std::string text;
    bool read;
    int day, hour, millisecond;
};

class ClockForms : public ::testing::TestWithParam<ClockCase> {};

// Whatever the reminder's journal takes, the editor takes too, so that du-jour stands on the
// same day.
TEST_P(ClockForms, AreTheJournals) {
    auto t = parse_clock(GetParam().text);
    ASSERT_EQ(static_cast<bool>(t), GetParam().read) << GetParam().text << t.error;
    if (!t) {
        // The message must name the environment variable, so that the user knows which setting to
        // correct.
        EXPECT_NE(t.error.find("RAPPELETTE_HORLOGE"), std::string::npos);
        return;
    }
    EXPECT_EQ(t->day, GetParam().day);
    EXPECT_EQ(t->hour, GetParam().hour);
    EXPECT_EQ(t->millisecond, GetParam().millisecond);
}

// The fraction is read as a decimal, so .50 gives 500 milliseconds, not 50. A blank may replace
// the T, but an underscore may not, and a date without a time is refused.
INSTANTIATE_TEST_SUITE_P(Table, ClockForms,
                         ::testing::Values(ClockCase{"2025-02-05T09:30:15", true, 5, 9, 0},
                                           ClockCase{"2025-02-05 09:30:15", true, 5, 9, 0},
                                           ClockCase{"2025-02-05T23:59:59.50", true, 5, 23, 500},
                                           ClockCase{"2024-02-29 00:00:00", true, 29, 0, 0},
                                           ClockCase{"2025-02-29 00:00:00", false, 0, 0, 0},
                                           ClockCase{"2025-02-05_09:30:15", false, 0, 0, 0},
                                           ClockCase{"2025-02-05", false, 0, 0, 0},
                                           ClockCase{"hier", false, 0, 0, 0}));

TEST(Printable, MakesHostileInputSafeToQuote) {
    EXPECT_EQ(printable("été"), "été");
    // The literal is cut before b because a hexadecimal escape takes all the hex digits that
    // follow it. The explicit length of 4 covers a, the two unprintable bytes and b; each bad byte
    // becomes one question mark.
    EXPECT_EQ(printable(std::string("a\x01\xFF"
                                    "b",
                                    4)),
              "a??b");
    // The limit counts the characters kept; the ellipsis comes on top of them.
    EXPECT_EQ(printable(std::string(100, 'x'), 5), "xxxxx…");
}

}  // namespace
}  // namespace agenda
