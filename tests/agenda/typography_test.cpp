#include "text/typography.h"

#include <gtest/gtest.h>

namespace agenda {
namespace {

TEST(FrenchSpacing, MakesTheBlanksBeforeHighPunctuationAndInsideQuotesNoBreak) {
    const std::string nb = "\xC2\xA0";
    struct Case {
        std::string given, wanted;
    };
    for (const Case& c : std::vector<Case>{
             {"erreur : non", "erreur" + nb + ": non"},
             {"a ; b ! c ? d", "a" + nb + "; b" + nb + "! c" + nb + "? d"},
             {"« lister »", "«" + nb + "lister" + nb + "»"},
             // Nothing to do where no blank stands before the mark.
             {"u!, a!, r! et 01:30 ; http://x", "u!, a!, r! et 01:30" + nb + "; http://x"},
             {"«x»", "«x»"},
             // The reminder's window text stays as the reminder shows it; the quotes round it
             // still get theirs.
             {"« Très important ! Ne pas oublier !!! »",
              "«" + nb + "Très important ! Ne pas oublier !!!" + nb + "»"},
         }) {
        const std::string once = french_spacing(c.given);
        EXPECT_EQ(once, c.wanted) << c.given;
        EXPECT_EQ(french_spacing(once), once) << c.given;  // a second pass changes nothing
    }
}

}  // namespace
}  // namespace agenda
