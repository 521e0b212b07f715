// DEBUT's own settings, as the user meets them: a fresh runtime with the localisation layer's
// defaults, then DEBUT on an empty folder whose settings ask for a wait.

#include "startup/debut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "support/journal_fixture.h"

namespace rappelette {
namespace {

using rt::locale::Setting;
using testsupport::cp;
using testsupport::JournalRun;

TEST(Debut, AppliesTheFrenchSettingsBeforeAnythingIsShown) {
    JournalRun run({"Quitter Rappelette", "Oui"}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_settings(6000);
    // Undo what the fixture set, so that only DEBUT's own values count.
    rt::runtime().locale = rt::locale::Locale{};
    rt::runtime().ui->set_button_captions(rt::runtime().locale.button_captions());
    DEBUT();

    const auto& l = rt::runtime().locale;
    EXPECT_EQ(l.value(Setting::ButtonCaptions),
              cp("OK,&Oui,&Non,A&bandonner,&Réessayer,&Ignorer,Annuler,Aid&e"));
    EXPECT_EQ(l.value(Setting::MonthNames),
              cp("Janvier,Février,Mars,Avril,Mai,Juin,Juillet,Août,Septembre,Octobre,Novembre,"
                 "Décembre"));
    EXPECT_EQ(l.value(Setting::ShortMonthNames),
              cp("Jan,Fév,Mar,Avr,Mai,Jun,Jui,Aoû,Sep,Oct,Nov,Déc"));
    for (Setting s : {Setting::CharacterSet, Setting::Collation, Setting::CasePairs, Setting::AmPm})
        EXPECT_EQ(l.value(s), "WINDOWS");
    ASSERT_EQ(l.month_names().size(), 12u);
    EXPECT_EQ(l.month_names()[7], cp("Août"));

    // The first box of the run already wears the French captions.
    auto boxes = run.entries("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strings("buttons"), (std::vector<std::string>{"&Oui", "&Non"}));
    EXPECT_EQ(boxes[0].str("default"), "&Non");
    EXPECT_EQ(boxes[0].str("answer"), "&Oui");
}

}  // namespace
}  // namespace rappelette
