// The whole catalogue of standard warnings, as the user sees it: for each id (and each case of
// the ids that choose their text), what the message box receives and what follows the answer.

#include "data/catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "data/recording_window_layer.h"

namespace {

using datatest::Halted;
using datatest::RecordingWindowLayer;
using datatest::W;
using rt::ui::Icon;

// The icon does not say whether there is a choice: ids 16, 18 and 25 show E and still offer more
// than one button.
constexpr Icon E = Icon::Exclamation;
constexpr Icon Q = Icon::Question;

// One call of MONTRER with all that must come of it. The defaults let a row name only what differs
// from the usual call. Designated initialisers must follow the order of the members, so moving a
// member here means reordering the rows. An id has several rows when its text or its outcome
// depends on the answer, on the error or on the first text.
struct Cas {
    rappelette::LONG id;
    // The call. Every text carries trailing blanks, which must never reach the box.
    std::string_view texte1 = "RAPPELS   ";
    // Used by the warnings that name two things: id 8 reads "La valeur de RAPPELS doit être
    // inférieure à EPHEMERI."
    std::string_view texte2 = "EPHEMERI  ";
    // Shown as "Access Denied (5)", the text without its blanks and then the code. Id 15 chooses
    // its wording by the error: with code 0 or 89 it says that another station changed the record,
    // and with this default it reports the error itself.
    rt::store::Error erreur = {5, "Access Denied   ", "", 0};
    // Id 23 returns its default 4 when this is 0, and 2 when this is 2. The answer is not always
    // handed back as it is: id 2 has a row with answer 1, which is not among its buttons, and must
    // return 2.
    int reponse = 0;  // the button pressed; 0: the default one
    // What the box shows (UTF-8 here, Windows-1252 on screen).
    std::string_view titre;
    // Compared character for character, so the wording, the double blanks and the missing ones are
    // kept here just as the catalogue has them.
    std::string_view message;
    Icon icone;
    // The buttons offered, added up into one number: 6 is 4 + 2, and 70 is 64 + 4 + 2.
    int boutons;
    // One of the values added up in boutons: 64 out of 70 for id 16, 4 out of 6 for id 23.
    int defaut;
    // What follows: a returned value, or the halt's message.
    std::optional<rappelette::LONG> retour = std::nullopt;
    // Each row sets either this or retour. The test takes an empty arret to mean that the call
    // returns, so a row with neither would fail: an empty retour equals no returned value.
    std::string_view arret = {};
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of Cas.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Cas& c, std::ostream* os) {
    *os << "id " << c.id << ", text 1 \"" << c.texte1 << "\", code " << c.erreur.code << ", answer "
        << c.reponse;
}

// clang-format off
const Cas CATALOGUE[] = {
    {.id = 1, .titre = "Fichier invalide",
     .message = "Erreur: (Access Denied (5)) accès fichier RAPPELS. Cliquez OK pour terminer "
               "l'application.",
     .icone = E, .boutons = 1, .defaut = 1, .arret = "Fichier invalide!"},
    {.id = 2, .titre = "Clé invalide",
     .message = "RAPPELS : clé invalide.  Voulez-vous reconstruire les clés?",
     .icone = Q, .boutons = 6, .defaut = 2, .retour = 2},
    {.id = 2, .reponse = 4, .titre = "Clé invalide",
     .message = "RAPPELS : clé invalide.  Voulez-vous reconstruire les clés?",
     .icone = Q, .boutons = 6, .defaut = 2, .arret = "Clé invalide!"},
    {.id = 2, .reponse = 1, .titre = "Clé invalide",
     .message = "RAPPELS : clé invalide.  Voulez-vous reconstruire les clés?",
     .icone = Q, .boutons = 6, .defaut = 2, .retour = 2},
    {.id = 3, .titre = "Erreur reconstruction des clés",
     .message = "Erreur: (Access Denied (5)) lors de la réparation des clés de RAPPELS.  Cliquez "
               "OK pour terminer l'application.",
     .icone = E, .boutons = 1, .defaut = 1, .arret = "Erreur reconstruction des clés !"},
    {.id = 4, .titre = "Erreur création fichier",
     .message = "Erreur: (Access Denied (5)) à la création RAPPELS.  Cliquez OK pour terminer "
               "l'application.",
     .icone = E, .boutons = 1, .defaut = 1, .arret = "Erreur création fichier !"},
    {.id = 5, .titre = "Erreur création fichier",
     .message = "Erreur: (Access Denied (5)) ouverture après création fichier:RAPPELS.  Cliquez "
               "OK pour terminer l'application.",
     .icone = E, .boutons = 1, .defaut = 1, .arret = "Erreur création fichier !"},
    {.id = 6, .titre = "Procédure non définie",
     .message = "La procédure RAPPELS n'est pas définie.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 7, .titre = "",
     .message = "Lecture par clé impossible.  Erreur: Access Denied (5). Création abortée",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 8, .titre = "Erreur de bornes",
     .message = "La valeur de RAPPELS doit être inférieure à EPHEMERI.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 9, .titre = "Erreur de bornes",
     .message = "La valeur de RAPPELS doit être supérieure à EPHEMERI.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 10, .titre = "Erreur de bornes",
     .message = "La valeur de RAPPELS doit êtrecomprise entre EPHEMERI.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 11, .titre = "Erreur contenu de champ",
     .message = "La valeur de RAPPELS doit exister dans le fichier EPHEMERI.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 12, .titre = "Erreur d'intégrité en mise à jour",
     .message = "Cet enregistrement est utilisé par le fichier RAPPELS.  Les champs de lien ne "
               "peuvent être modifiés et ont été remis à leurs valeurs initiales.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 13, .titre = "Erreur intégrité référentielle en suppression",
     .message = "Cet enregistrement est utilisé par le fichier RAPPELS. Il ne peut être supprimé "
               "tant que cette condition existe.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 14, .titre = "Erreur création enregistrement",
     .message = "Une erreur s'est produite pendant la mise à jour. Erreur: Access Denied (5).",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 15, .erreur = {0, "", "", 0}, .titre = "Erreur en modification",
     .message = "Cet enregistrement a été modifié par une autre station.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 15, .erreur = {89, "Record Changed By Another Station", "", 0},
     .titre = "Erreur en modification",
     .message = "Cet enregistrement a été modifié par une autre station.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 15, .titre = "Erreur en mise à jour",
     .message = "Une erreur (Access Denied (5)) s'est produite lors de la mise à jour d'un "
               "fichier. Cause probable : RAPPELS.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 16, .titre = "Erreur en mise à jour",
     .message = "Une erreur s'est produite lors de la mise à jour de cet enregistrement. "
               "Voulez-vous essayer de nouveau?",
     .icone = E, .boutons = 70, .defaut = 64, .retour = 64},
    {.id = 16, .reponse = 2, .titre = "Erreur en mise à jour",
     .message = "Une erreur s'est produite lors de la mise à jour de cet enregistrement. "
               "Voulez-vous essayer de nouveau?",
     .icone = E, .boutons = 70, .defaut = 64, .retour = 2},
    {.id = 17, .titre = "Erreur de suppression",
     .message = "Une erreur (Access Denied (5)) s'est produite lors de la suppression de cet "
               "enregistrement RAPPELS.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 18, .titre = "Erreur en mise à jour",
     .message = "Une erreur s'est produite pendant la suppression. Voulez-vous essayer de nouveau?",
     .icone = E, .boutons = 70, .defaut = 64, .retour = 64},
    {.id = 19, .titre = "Demande invalide",
     .message = "Vous avez demandé de créer un enregistrement. Cette opération est interdite par "
               "le programme. Cliquez OK pour revenir à la fenêtre précédente.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 20, .titre = "Demande invalide",
     .message = "Vous avez demandé de modifier un enregistrement. Cette opération est interdite "
               "par le programme. Cliquez OK pour revenir à la fenêtre précédente.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 21, .titre = "Demande invalide",
     .message = "Vous avez demandé de supprimer un enregistrement. Cette opération est interdite "
               "par le programme. Cliquez OK pour revenir à la fenêtre précédente.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 22, .titre = "Création fichier interdite",
     .message = "Le fichier (RAPPELS) n'existe pas et sa création est interdite. Cliquez OK pour "
               "terminer cette application.",
     .icone = E, .boutons = 1, .defaut = 1, .arret = "Erreur création fichier !"},
    {.id = 23, .titre = "Mise à jour annulée",
     .message = "Voulez-vous vraiment annuler ?",
     .icone = Q, .boutons = 6, .defaut = 4, .retour = 4},
    {.id = 23, .reponse = 2, .titre = "Mise à jour annulée",
     .message = "Voulez-vous vraiment annuler ?",
     .icone = Q, .boutons = 6, .defaut = 4, .retour = 2},
    {.id = 24, .titre = "Erreur clé dupliquée",
     .message = "L'ajout de cet enregistrement crée un doublon dans la clé :RAPPELS",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 25, .titre = "Erreur numérotation automatique",
     .message = "Echec numérotation automatique de cet enregistrement. Erreur: Access Denied (5).",
     .icone = E, .boutons = 80, .defaut = 64, .retour = 64},
    {.id = 26, .titre = "Erreur chargement de fichier",
     .message = "RAPPELS Erreur chargement de fichier. Erreur: Access Denied (5).",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 27, .titre = "Demande d'annulation",
     .message = "Voulez-vous vraiment arrêter le chargement RAPPELS ?",
     .icone = Q, .boutons = 65, .defaut = 64, .retour = 64},
    {.id = 28, .titre = "Erreur chargement de fichier",
     .message = "RAPPELS Erreur chargement de fichier. Le fichier demandé n'est pas un fichier "
               "texte.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 29, .texte1 = "Bas", .titre = "Erreur fin de fichier",
     .message = "Fin de fichier. Voulez-vous reprendre au début ?",
     .icone = Q, .boutons = 6, .defaut = 2, .retour = 2},
    {.id = 29, .texte1 = "Bas    ", .reponse = 4, .titre = "Erreur fin de fichier",
     .message = "Fin de fichier. Voulez-vous reprendre au début ?",
     .icone = Q, .boutons = 6, .defaut = 2, .retour = 4},
    {.id = 29, .texte1 = "bas", .titre = "Erreur début de fichier",
     .message = "Début de fichier.  Voulez-vous reprendre à la fin ?",
     .icone = Q, .boutons = 6, .defaut = 2, .retour = 2},
    {.id = 29, .titre = "Erreur début de fichier",
     .message = "Début de fichier.  Voulez-vous reprendre à la fin ?",
     .icone = Q, .boutons = 6, .defaut = 2, .retour = 2},
    {.id = 30, .titre = "Erreur accès fichier",
     .message = "Ouverture fichier (RAPPELS) impossible.  Erreur: Access Denied (5).",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 31, .texte1 = "Put  ", .titre = "Erreur dans traitement en modification",
     .message = "Erreur en modification d'enregistrement dans le fichier EPHEMERI.  Erreur: "
               "Access Denied (5)",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 31, .texte1 = "put", .titre = "Erreur dans traitement en suppression",
     .message = "Erreur en suppression d'enregistrement  dans le fichier EPHEMERI.  Erreur: "
               "Access Denied (5)",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 32, .titre = "Confirmer suppression",
     .message = "L'enregistrement sélectionné va être supprimé. Cliquez OK pour confirmer votre "
               "intention.",
     .icone = Q, .boutons = 65, .defaut = 64, .retour = 64},
    {.id = 33, .titre = "Mise à jour annulée",
     .message = "Voulez-vous sauvegarder les modifications ?",
     .icone = Q, .boutons = 70, .defaut = 4, .retour = 4},
    {.id = 34, .titre = "Erreur transaction",
     .message = "Erreur: (Access Denied (5)) ouverture de transaction rappels sur fichier "
               "EPHEMERI. RAPPELS Transaction annulée.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 34, .texte1 = "ÉCHÉANCES ÀÇŒ  ", .titre = "Erreur transaction",
     .message = "Erreur: (Access Denied (5)) ouverture de transaction échéances àçœ sur "
               "fichier EPHEMERI. ÉCHÉANCES ÀÇŒ Transaction annulée.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 35, .titre = "Erreur de lecture",
     .message = "Erreur: (Access Denied (5)) lors de la lecture du fichier RAPPELS. Retour à la "
               "fenêtre précédente.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 36, .titre = "Erreur ouverture Vue",
     .message = "Erreur: (Access Denied (5)) lors de l'ouverture de la Vue Logique. Les filtres "
               "et les sélecteurs sont ignorés.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
    {.id = 37, .titre = "Enregistrement ajouté",
     .message = "La fiche a été ajouté au fichier, voulez-vous continuer la saisie ?",
     .icone = Q, .boutons = 6, .defaut = 2, .retour = 2},
    {.id = 38, .titre = "La fiche n'a pas été mise à jour",
     .message = "Cet enregistrement a été modifié par une autre station.Ces modifications "
               "s'afficheront maintenant. Utiliser le bouton Ditto(\") ou Ctrl+\" sur chaque "
               "champ pour récuperer vos modifications.",
     .icone = E, .boutons = 1, .defaut = 1, .retour = 1},
};
// clang-format on

class Catalogue : public testing::TestWithParam<Cas> {};

// A warning ends in one of two ways. Either MONTRER returns a value, or it halts the program,
// which the recording layer turns into a Halted exception so that the test can go on and look at
// what was recorded.
TEST_P(Catalogue, ShowsTheBoxAndActsOnTheAnswer) {
    const Cas& c = GetParam();
    RecordingWindowLayer ui;
    // Nothing is queued for 0, which leaves the layer to answer with the box's default button.
    if (c.reponse != 0) ui.answers.push_back(c.reponse);

    // Stays empty when the call halts, because the exception leaves before the assignment is made.
    std::optional<rappelette::LONG> retour = std::nullopt;
    bool arrete = false;
    try {
        // The table is written in UTF-8 and the catalogue works in Windows-1252, so the texts are
        // converted by W on the way in, as the expected ones are further down.
        retour = rappelette::catalogue::MONTRER(ui, c.erreur, c.id, W(c.texte1), W(c.texte2));
    } catch (const Halted& h) {
        arrete = true;
        // Even a halt caused by a file error ends the program with exit code 0.
        EXPECT_EQ(h.exit_code, 0);
    }

    // Exactly one box, also when the program halts: the user reads the warning first. The test
    // must stop here on failure, since the first box is read next.
    ASSERT_EQ(ui.boxes.size(), 1u);
    const datatest::Box& b = ui.boxes[0];
    EXPECT_EQ(b.caption, W(c.titre));
    EXPECT_EQ(b.text, W(c.message));
    EXPECT_EQ(b.icon, c.icone);
    EXPECT_EQ(b.buttons, c.boutons);
    EXPECT_EQ(b.default_button, c.defaut);
    // The same for every warning, which is why the table has no column for it.
    EXPECT_EQ(b.style, 0);
    if (c.arret.empty()) {
        EXPECT_FALSE(arrete);
        EXPECT_TRUE(ui.halts.empty());
        // Compares two optionals, so a call that returned nothing cannot pass for one that
        // returned the expected value.
        EXPECT_EQ(retour, c.retour);
    } else {
        EXPECT_TRUE(arrete) << "returned " << retour.value_or(-1);
        ASSERT_EQ(ui.halts.size(), 1u);
        // The halt has a text of its own, which may differ from the caption: id 22 shows "Création
        // fichier interdite" and halts with "Erreur création fichier !".
        EXPECT_EQ(ui.halts[0], W(c.arret));
    }
}

// Test names must be unique and hold only letters, digits and underscores. The id alone would
// repeat, so the row's index follows it: the three rows of id 2 become Id2_1, Id2_2 and Id2_3.
// Inserting a row changes the names of those after it, which matters to anyone who runs tests by
// name.
std::string nom(const testing::TestParamInfo<Cas>& info) {
    return "Id" + std::to_string(info.param.id) + "_" + std::to_string(info.index);
}

// Each row runs as a test of its own with a new recording layer, so no answer or box carries over
// from one row to the next.
INSTANTIATE_TEST_SUITE_P(EveryWarning, Catalogue, testing::ValuesIn(CATALOGUE), nom);

TEST(Catalogue, CoversEveryIdFromOneToThirtyEight) {
    // The upper bound is written by hand. A new id 39 needs this loop extended, a row in the table
    // above, and 39 taken out of the ids that the next test expects to be unknown.
    for (rappelette::LONG id = 1; id <= 38; ++id) {
        bool present = false;
        // Looks at the table of this test, so that an id cannot go without a row.
        for (const Cas& c : CATALOGUE) present = present || c.id == id;
        EXPECT_TRUE(present) << "no case for id " << id;
        // Looks at the catalogue itself. With code 0 and an empty first text there must still be
        // an entry, even for ids 15, 29 and 31, whose wording depends on these two.
        EXPECT_NE(rappelette::catalogue::TROUVER(id, 0, ""), nullptr) << id;
    }
}

TEST(Catalogue, IdOutsideTheCatalogueShowsNothing) {
    // 0 and 39 are the nearest ids on either side of the valid ones; -1 and 1000 lie further out.
    for (rappelette::LONG id : {0, -1, 39, 1000}) {
        RecordingWindowLayer ui;
        // 0 tells the caller that no box was shown: no row of the table expects it as a returned
        // value.
        EXPECT_EQ(rappelette::catalogue::MONTRER(ui, {5, "Access Denied", "", 0}, id, "A", "B"), 0)
            << id;
        EXPECT_TRUE(ui.boxes.empty()) << id;
        EXPECT_TRUE(ui.halts.empty()) << id;
    }
}

// The bytes in memory are Windows-1252, checked without any converter.
TEST(Catalogue, TextsAreWindows1252Bytes) {
    RecordingWindowLayer ui;
    // Answer 2 makes id 2 return. Answer 4 would halt, and the exception would leave this test
    // uncaught.
    ui.answers.push_back(2);
    // The error can be left empty because the text of id 2 does not quote it.
    rappelette::catalogue::MONTRER(ui, {}, 2, "EPHEMERI", "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The bytes are spelled out here because the table's expectations all pass through W: a
    // mistake in W could alter both sides alike and go unseen there.
    EXPECT_EQ(ui.boxes[0].caption, "Cl\xE9 invalide");
    EXPECT_EQ(ui.boxes[0].text,
              "EPHEMERI : cl\xE9 invalide.  Voulez-vous reconstruire les cl\xE9s?");

    // No row may carry UTF-8: its lead bytes C2/C3 stand for letters no catalogue text uses.
    for (const auto& a : rappelette::catalogue::CATALOGUE()) {
        // Joins every text of the entry, its title, its halt message and each piece of its
        // message, so that one search covers them all.
        std::string tout = a.titre + a.arret;
        for (const auto& m : a.message) tout += m.texte;
        // An é is the single byte E9 in Windows-1252 but C3 A9 in UTF-8, so a text saved in the
        // wrong encoding is caught by its C3.
        EXPECT_EQ(tout.find_first_of("\xC2\xC3"), std::string::npos) << "id " << a.id;
    }
}

}  // namespace
