/*
 * Checks that a locale starts in English, that a comma-separated text given to set replaces the
 * lists, and that value hands the text back as it was given. The lists have a fixed length
 * whatever the text holds, and split_list, tested alone at the end, shows how a text is cut into
 * items. Accented letters are single bytes here, not UTF-8.
 */
#include "runtime/locale/locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rt::locale::Locale;
using rt::locale::Setting;
using rt::locale::split_list;
using List = std::vector<std::string>;

TEST(Locale, EnglishUntilTheProgramSetsItsOwn) {
    Locale l;
    EXPECT_EQ(l.button_captions(),
              (List{"OK", "&Yes", "&No", "&Abort", "&Retry", "&Ignore", "Cancel", "&Help"}));
    EXPECT_EQ(l.month_names(), (List{"January", "February", "March", "April", "May", "June", "July",
                                     "August", "September", "October", "November", "December"}));
    ASSERT_EQ(l.short_month_names().size(), 12u);
    EXPECT_EQ(l.short_month_names()[5], "Jun");
    EXPECT_EQ(l.value(Setting::ButtonCaptions), "OK,&Yes,&No,&Abort,&Retry,&Ignore,Cancel,&Help");
    EXPECT_EQ(l.value(Setting::Collation), "WINDOWS");
}

TEST(Locale, TheFrenchValuesOfTheProgram) {
    Locale l;
    // The literal is broken after \xE9 because a hex escape takes in each hex digit that follows:
    // the "e" of "essayer" would join it. The same goes for the "c" of "cembre", while the "v" of
    // "F\xE9vrier" is no hex digit and needs no break.
    const std::string buttons =
        "OK,&Oui,&Non,A&bandonner,&R\xE9"
        "essayer,&Ignorer,Annuler,Aid&e";
    const std::string months =
        "Janvier,F\xE9vrier,Mars,Avril,Mai,Juin,Juillet,Ao\xFBt,Septembre,Octobre,Novembre,"
        "D\xE9"
        "cembre";
    const std::string short_months =
        "Jan,F\xE9v,Mar,Avr,Mai,Jun,Jui,Ao\xFB,Sep,Oct,Nov,D\xE9"
        "c";
    l.set(Setting::ButtonCaptions, buttons);
    l.set(Setting::MonthNames, months);
    l.set(Setting::ShortMonthNames, short_months);
    l.set(Setting::CharacterSet, "WINDOWS");
    EXPECT_EQ(l.button_captions(), (List{"OK", "&Oui", "&Non", "A&bandonner",
                                         "&R\xE9"
                                         "essayer",
                                         "&Ignorer", "Annuler", "Aid&e"}));
    EXPECT_EQ(l.month_names()[7], "Ao\xFBt");
    EXPECT_EQ(l.month_names()[11],
              "D\xE9"
              "cembre");
    // Positions count from zero, so 6 is July, told apart from June's "Jun".
    EXPECT_EQ(l.short_month_names()[6], "Jui");
    EXPECT_EQ(l.value(Setting::MonthNames), months);
    EXPECT_EQ(l.value(Setting::CharacterSet), "WINDOWS");
}

TEST(Locale, AShortListReplacesOnlyThePositionsItGives) {
    Locale l;
    // The empty second item keeps "&Yes", and the five captions past the third keep their English.
    l.set(Setting::ButtonCaptions, "Oui,,Non");
    EXPECT_EQ(l.button_captions(),
              (List{"Oui", "&Yes", "Non", "&Abort", "&Retry", "&Ignore", "Cancel", "&Help"}));
    // Fourteen items for twelve months: the last two are dropped.
    l.set(Setting::MonthNames, "1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    ASSERT_EQ(l.month_names().size(), 12u);
    EXPECT_EQ(l.month_names()[11], "12");
}

TEST(SplitList, ItemsAreKeptAsTheyStand) {
    EXPECT_EQ(split_list("a,b"), (List{"a", "b"}));
    EXPECT_EQ(split_list(" a , b "), (List{" a ", " b "}));
    // An empty text is one empty item, not an empty list: the items are one more than the commas.
    EXPECT_EQ(split_list(""), (List{""}));
    EXPECT_EQ(split_list(",x,"), (List{"", "x", ""}));
    EXPECT_EQ(split_list("WINDOWS"), (List{"WINDOWS"}));
}

}  // namespace
