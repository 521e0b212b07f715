// rattrapage: the look back on missed days, in record 2 of RAPPELS beside the reminder's stamp.

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "editor_fixture.h"
#include "files/agenda_files.h"

namespace agenda {
namespace {

using rappelette::SERIE_DE_DATE;

class Rattrapage : public EditorTest {
protected:
    // Record `n` of RAPPELS as the store holds it, and how many records there are.
    rappelette::RAP_Enregistrement record(int n, int* count = nullptr) {
        AgendaFiles files(dir_.path());
        files.settings().open(kModeRead);
        if (count) *count = files.settings().records();
        files.settings().get(n);
        EXPECT_EQ(files.store().error_code(), 0) << "record " << n;
        return files.rap;
    }
};

TEST_F(Rattrapage, IsShownSetAndTurnedOffBesideTheInterval) {
    auto none = editor({"rattrapage"});
    ASSERT_EQ(none.code, kSuccess) << none.err;
    EXPECT_TRUE(contains(none.out, "0 : pas de rattrapage")) << none.out;

    // Turned on, on Wednesday 5 February 2025: it looks back from that day on.
    auto on = editor({"rattrapage", "7"});
    ASSERT_EQ(on.code, kSuccess) << on.err;
    EXPECT_TRUE(contains(on.err, "rattrapage réglé à 7 jours")) << on.err;
    int count = 0;
    EXPECT_EQ(record(1, &count).RAPPELS, 0);  // a blank record 1: no re-check, as before
    EXPECT_EQ(count, 2);
    EXPECT_EQ(record(2).RAPPELS, 7);
    EXPECT_EQ(record(2).DEMARRAGE, SERIE_DE_DATE(2025, 2, 5));
    EXPECT_TRUE(contains(editor({"rattrapage"}).out, "jusqu'à 7 jours en arrière"));

    // The interval is record 1's business and leaves record 2 alone, and the other way round.
    ASSERT_EQ(editor({"intervalle", "1h"}).code, kSuccess);
    EXPECT_EQ(record(1).RAPPELS, 360'000);
    EXPECT_EQ(record(2).RAPPELS, 7);
    // A later change keeps the day the reminder stamped.
    ASSERT_EQ(editor({"rattrapage", "3"}, "2025-02-09T10:00:00").code, kSuccess);
    EXPECT_EQ(record(2).DEMARRAGE, SERIE_DE_DATE(2025, 2, 5));
    EXPECT_EQ(record(1).RAPPELS, 360'000);

    ASSERT_EQ(editor({"rattrapage", "0"}).code, kSuccess);
    EXPECT_EQ(record(2).RAPPELS, 0);
    EXPECT_TRUE(contains(editor({"rattrapage"}).out, "0 : pas de rattrapage"));
    // Turned on again later: from that day, not from the old stamp.
    ASSERT_EQ(editor({"rattrapage", "2"}, "2025-03-01T10:00:00").code, kSuccess);
    EXPECT_EQ(record(2).DEMARRAGE, SERIE_DE_DATE(2025, 3, 1));
}

TEST_F(Rattrapage, VerifierTellsItBesideTheInterval) {
    ASSERT_EQ(editor({"intervalle", "1h"}).code, kSuccess);
    EXPECT_FALSE(contains(editor({"verifier"}).err, "rattrapage"));
    ASSERT_EQ(editor({"rattrapage", "7"}).code, kSuccess);
    auto on = editor({"verifier"});
    EXPECT_TRUE(contains(on.err, "intervalle 360000 centièmes de seconde ; rattrapage sur 7 jours"))
        << on.err;
    EXPECT_FALSE(contains(on.err, "en plus")) << on.err;
    ASSERT_EQ(editor({"rattrapage", "0"}).code, kSuccess);
    EXPECT_TRUE(contains(editor({"verifier"}).err, "; pas de rattrapage"));
}

TEST_F(Rattrapage, RefusesWhatIsNoNumberOfDays) {
    for (const char* v : {"366", "-1", "sept", "7j", "1,5", ""}) {
        SCOPED_TRACE(v);
        auto r = editor({"rattrapage", v});
        EXPECT_EQ(r.code, kUsage);
        EXPECT_TRUE(contains(r.err, "de 0 (pas de rattrapage) à 365")) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(file("RAPPELS.rpl")));
}

}  // namespace
}  // namespace agenda
