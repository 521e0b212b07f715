// The waiting window and the real editor, a second process, writing the settings at once: the
// stamp of the wait never takes back an interval the editor has just set.

#include <gtest/gtest.h>

#include "data/fichiers.h"
#include "data/globales.h"
#include "data/ouvre_fichier.h"
#include "support/journal_fixture.h"
#include "support/process.h"
#include "windows/procedures.h"

namespace rappelette {
namespace {

TEST(AttenteEvenementEtEditeur, AnIntervalSetByTheEditorDuringTheRunStays) {
    const auto editor = testsupport::built_program("src/rappelette-agenda");
    if (!std::filesystem::exists(editor)) GTEST_SKIP() << "rappelette-agenda is not built";
    testsupport::JournalRun run;
    run.write_agenda({});
    run.write_settings(6'000, 12345);
    OUVRE_FICHIER(RAPPELS());
    RAPPELS().get(1);  // what the scan read at start-up

    testsupport::ChildOptions o;
    o.out = run.dir() / ".editeur-out";
    o.err = run.dir() / ".editeur-err";
    testsupport::ChildProcess c(
        {editor.string(), "--dossier", run.dir().string(), "intervalle", "1h"}, o);
    auto f = c.finish(std::chrono::seconds(60));
    ASSERT_EQ(f.code, 0) << f.err;

    ATTENTE_EVENEMENT();
    auto stored = run.read_settings();
    EXPECT_EQ(stored.RAPPELS, 360'000);
    EXPECT_EQ(stored.DEMARRAGE, 3'600'001);
}

}  // namespace
}  // namespace rappelette
