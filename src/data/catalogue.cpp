/*
 * Builds the table of warning boxes and picks the row for a call. CATALOGUE runs lignes once,
 * turns the texts of each row from UTF-8 into Windows-1252 and keeps the result. TROUVER scans it
 * in order and returns the first row whose id matches and whose condition s_applique accepts, so a
 * conditional row has to stand before the plain row of its id. Markers in a message stay
 * unresolved here; COMPOSER fills them in from the call.
 */
#include "data/catalogue.h"

#include <cassert>
#include <initializer_list>
#include <optional>

#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"

namespace rappelette::catalogue {

namespace {

using rt::ui::Icon;

// The rows are written in UTF-8 so that they read as the user sees them; every text is turned
// into Windows-1252 once, when the catalogue is built.
// Rows that no code of this program raises stay: the catalogue is the program's defined set of
// warnings, looked up by number, and a row removed would change what any number shows.
std::vector<Avertissement> lignes() {
    // Wraps a literal as a piece that COMPOSER appends unchanged. Nothing is put between pieces,
    // so each text carries its own spaces: row 8 joins " doit être" and " inférieure à " with the
    // blank that opens the second.
    const auto L = [](const char* texte) { return Morceau{Genre::Litteral, texte}; };
    // A marker carries no text of its own, only the place where COMPOSER inserts the argument, so
    // one object can serve many rows, each holding its own copy.
    const Morceau T1{Genre::Texte1, {}};
    const Morceau T1_MIN{Genre::Texte1Minuscules, {}};
    const Morceau T2{Genre::Texte2, {}};
    // Stands for the finished output of TEXTE_ERREUR, which already ends with the code in
    // parentheses: an error text "Refus" with code 5 makes row 14 end in "Erreur: Refus (5).".
    const Morceau ERR{Genre::TexteErreur, {}};
    constexpr auto E = Icon::Exclamation;
    constexpr auto Q = Icon::Question;
    // Accepts any call, so it belongs on the last row of an id; placed first, it would hide the
    // conditional row below it.
    constexpr auto SANS = Condition::Aucune;
    // Splits id 15: code 89 at entry shows the message about another station, while code 5 falls
    // through to the next row, which quotes the error and text 1.
    constexpr auto CODE_NUL_OU_89 = Condition::CodeNulOu89;
    // Splits id 29, where text 1 only selects the row and is not shown: "Bas" asks about the end
    // of the file, other values about its start.
    constexpr auto BAS = Condition::Texte1Bas;
    // Splits id 31 between modification and deletion; both rows name the file from text 2, since
    // text 1 is taken by the choice.
    constexpr auto PUT = Condition::Texte1Put;

    // id, condition, caption, icon, buttons, default, message, what follows, halt message
    // clang-format off
    return {
        {1, SANS, "Fichier invalide", E, 1, 1,
         {L("Erreur: ("), ERR, L(") accès fichier "), T1,
          L(". Cliquez OK pour terminer l'application.")},
         Suite::Arret, "Fichier invalide!"},
        {2, SANS, "Clé invalide", Q, 6, 2,
         {T1, L(" : clé invalide.  Voulez-vous "), L("reconstruire les clés?")},
         Suite::ArretSurNon, "Clé invalide!"},
        {3, SANS, "Erreur reconstruction des clés", E, 1, 1,
         {L("Erreur: ("), ERR, L(") lors de la réparation des clés de "), T1,
          L(".  Cliquez OK pour terminer l'application.")},
         Suite::Arret, "Erreur reconstruction des clés !"},
        {4, SANS, "Erreur création fichier", E, 1, 1,
         {L("Erreur: ("), ERR, L(") à la création "), T1,
          L(".  Cliquez OK pour terminer l'application.")},
         Suite::Arret, "Erreur création fichier !"},
        {5, SANS, "Erreur création fichier", E, 1, 1,
         {L("Erreur: ("), ERR, L(") ouverture après création "), L("fichier:"), T1,
          L(".  Cliquez OK pour terminer l'application.")},
         Suite::Arret, "Erreur création fichier !"},
        {6, SANS, "Procédure non définie", E, 1, 1,
         {L("La procédure "), T1, L(" n'est pas "), L("définie.")},
         Suite::Reponse, ""},
        {7, SANS, "", E, 1, 1,
         {L("Lecture par clé impossible.  Erreur: "), ERR, L(". Création abortée")},
         Suite::Reponse, ""},
        {8, SANS, "Erreur de bornes", E, 1, 1,
         {L("La valeur de "), T1, L(" doit être"), L(" inférieure à "), T2, L(".")},
         Suite::Reponse, ""},
        {9, SANS, "Erreur de bornes", E, 1, 1,
         {L("La valeur de "), T1, L(" doit être"), L(" supérieure à "), T2, L(".")},
         Suite::Reponse, ""},
        {10, SANS, "Erreur de bornes", E, 1, 1,
         {L("La valeur de "), T1, L(" doit être"), L("comprise entre "), T2, L(".")},
         Suite::Reponse, ""},
        {11, SANS, "Erreur contenu de champ", E, 1, 1,
         {L("La valeur de "), T1, L(" doit "), L("exister dans le fichier "), T2, L(".")},
         Suite::Reponse, ""},
        {12, SANS, "Erreur d'intégrité en mise à jour", E, 1, 1,
         {L("Cet enregistrement est utilisé par le fichier "), T1,
          L(".  Les champs de lien ne peuvent être modifiés"),
          L(" et ont été remis à leurs valeurs initiales.")},
         Suite::Reponse, ""},
        {13, SANS, "Erreur intégrité référentielle en suppression", E, 1, 1,
         {L("Cet enregistrement est utilisé par le fichier "), T1,
          L(". Il ne peut être supprimé tant que"), L(" cette condition existe.")},
         Suite::Reponse, ""},
        {14, SANS, "Erreur création enregistrement", E, 1, 1,
         {L("Une erreur s'est produite pendant la mise à jour. Erreur: "), ERR, L(".")},
         Suite::Reponse, ""},
        {15, CODE_NUL_OU_89, "Erreur en modification", E, 1, 1,
         {L("Cet enregistrement a été modifié par une autre station.")},
         Suite::Reponse, ""},
        {15, SANS, "Erreur en mise à jour", E, 1, 1,
         {L("Une erreur ("), ERR, L(") s'est produite"),
          L(" lors de la mise à jour d'un fichier. Cause probable : "), T1, L(".")},
         Suite::Reponse, ""},
        {16, SANS, "Erreur en mise à jour", E, 70, 64,
         {L("Une erreur s'est produite lors de la mise à jour de cet enregistrement. "
            "Voulez-vous essayer de nouveau?")},
         Suite::Reponse, ""},
        {17, SANS, "Erreur de suppression", E, 1, 1,
         {L("Une erreur ("), ERR, L(") s'est produite"),
          L(" lors de la suppression de cet enregistrement "), T1, L(".")},
         Suite::Reponse, ""},
        {18, SANS, "Erreur en mise à jour", E, 70, 64,
         {L("Une erreur s'est produite pendant la suppression. Voulez-vous essayer de nouveau?")},
         Suite::Reponse, ""},
        {19, SANS, "Demande invalide", E, 1, 1,
         {L("Vous avez demandé de créer un enregistrement. "
            "Cette opération est interdite par le programme. "
            "Cliquez OK pour revenir à la fenêtre précédente.")},
         Suite::Reponse, ""},
        {20, SANS, "Demande invalide", E, 1, 1,
         {L("Vous avez demandé de modifier un enregistrement. "
            "Cette opération est interdite par le programme. "
            "Cliquez OK pour revenir à la fenêtre précédente.")},
         Suite::Reponse, ""},
        {21, SANS, "Demande invalide", E, 1, 1,
         {L("Vous avez demandé de supprimer un enregistrement. "
            "Cette opération est interdite par le programme. "
            "Cliquez OK pour revenir à la fenêtre précédente.")},
         Suite::Reponse, ""},
        {22, SANS, "Création fichier interdite", E, 1, 1,
         {L("Le fichier ("), T1, L(") n'existe pas "),
          L("et sa création est interdite. Cliquez OK pour terminer "), L("cette application.")},
         Suite::Arret, "Erreur création fichier !"},
        {23, SANS, "Mise à jour annulée", Q, 6, 4,
         {L("Voulez-vous vraiment annuler ?")},
         Suite::Reponse, ""},
        {24, SANS, "Erreur clé dupliquée", E, 1, 1,
         {L("L'ajout de cet enregistrement crée un doublon dans la clé :"), T1},
         Suite::Reponse, ""},
        {25, SANS, "Erreur numérotation automatique", E, 80, 64,
         {L("Echec numérotation automatique de cet enregistrement. Erreur: "), ERR, L(".")},
         Suite::Reponse, ""},
        {26, SANS, "Erreur chargement de fichier", E, 1, 1,
         {T1, L(" Erreur chargement de fichier. "), L("Erreur: "), ERR, L(".")},
         Suite::Reponse, ""},
        {27, SANS, "Demande d'annulation", Q, 65, 64,
         {L("Voulez-vous vraiment arrêter le chargement "), T1, L(" ?")},
         Suite::Reponse, ""},
        {28, SANS, "Erreur chargement de fichier", E, 1, 1,
         {T1, L(" Erreur chargement de fichier. "),
          L("Le fichier demandé n'est pas un fichier texte.")},
         Suite::Reponse, ""},
        {29, BAS, "Erreur fin de fichier", Q, 6, 2,
         {L("Fin de fichier. Voulez-vous reprendre au début ?")},
         Suite::Reponse, ""},
        {29, SANS, "Erreur début de fichier", Q, 6, 2,
         {L("Début de fichier.  Voulez-vous reprendre à la fin ?")},
         Suite::Reponse, ""},
        {30, SANS, "Erreur accès fichier", E, 1, 1,
         {L("Ouverture fichier ("), T1, L(") impossible. "), L(" Erreur: "), ERR, L(".")},
         Suite::Reponse, ""},
        {31, PUT, "Erreur dans traitement en modification", E, 1, 1,
         {L("Erreur en modification d'enregistrement dans le fichier "), T2, L(".  Erreur: "), ERR},
         Suite::Reponse, ""},
        {31, SANS, "Erreur dans traitement en suppression", E, 1, 1,
         {L("Erreur en suppression d'enregistrement  dans le fichier "), T2, L(".  Erreur: "), ERR},
         Suite::Reponse, ""},
        {32, SANS, "Confirmer suppression", Q, 65, 64,
         {L("L'enregistrement sélectionné va être supprimé. "
            "Cliquez OK pour confirmer votre intention.")},
         Suite::Reponse, ""},
        {33, SANS, "Mise à jour annulée", Q, 70, 4,
         {L("Voulez-vous sauvegarder les modifications ?")},
         Suite::Reponse, ""},
        {34, SANS, "Erreur transaction", E, 1, 1,
         {L("Erreur: ("), ERR, L(") ouverture de transaction "), T1_MIN, L(" sur fichier "), T2,
          L(". "), T1, L(" Transaction annulée.")},
         Suite::SansResultat, ""},
        {35, SANS, "Erreur de lecture", E, 1, 1,
         {L("Erreur: ("), ERR, L(") lors de la lecture "), L("du fichier "), T1,
          L(". Retour à la "), L("fenêtre précédente.")},
         Suite::SansResultat, ""},
        {36, SANS, "Erreur ouverture Vue", E, 1, 1,
         {L("Erreur: ("), ERR, L(") lors de l'ouverture de la "),
          L("Vue Logique. Les filtres et les sélecteurs sont ignorés.")},
         Suite::SansResultat, ""},
        {37, SANS, "Enregistrement ajouté", Q, 6, 2,
         {L("La fiche a été ajouté au fichier, voulez-vous continuer la saisie ?")},
         Suite::Reponse, ""},
        {38, SANS, "La fiche n'a pas été mise à jour", E, 1, 1,
         {L("Cet enregistrement a été modifié par une autre station."
            "Ces modifications s'afficheront maintenant. "
            "Utiliser le bouton Ditto(\") ou Ctrl+\" "
            "sur chaque champ pour récuperer vos modifications.")},
         Suite::Reponse, ""},
    };
    // clang-format on
}

// Judges the condition only and leaves the id to TROUVER. MONTRER passes the code it saved at
// entry, so the choice of row does not depend on what happens to the store later.
bool s_applique(Condition c, int code_entree, std::string_view texte1) {
    switch (c) {
        case Condition::Aucune:
            return true;
        case Condition::CodeNulOu89:
            // A zero code selects the same row as kRecordChanged; that row has no error piece, so
            // its box quotes no code of 0.
            return code_entree == 0 || code_entree == rt::store::kRecordChanged;
        case Condition::Texte1Bas:
            // Blank padding is tolerated: "Bas   " matches, but "bas" does not and gets the
            // unconditional row.
            return rt::text::equal_padded(texte1, "Bas");
        case Condition::Texte1Put:
            return rt::text::equal_padded(texte1, "Put");
    }
    // The switch has no default, which lets a compiler point out a new condition left unhandled; a
    // value outside the enumerators ends here and its row is not chosen.
    return false;
}

// Rewrites the text in place. "é" shrinks from the two bytes C3 A9 to the single byte E9, so a
// length measured before the call no longer holds.
void en_windows_1252(std::string& texte) {
    std::optional<std::string> converti = rt::text::from_utf8(texte);
    // Checks the table's own wording in builds with assertions on; with NDEBUG the line vanishes,
    // hence the separate test below before the optional is dereferenced.
    assert(converti && "catalogue text without a Windows-1252 form");
    // Without a converted form the text keeps its UTF-8 bytes rather than becoming empty.
    if (converti) texte = std::move(*converti);
}

}  // namespace

// The local static is built on the first call, with concurrent first calls waiting for it, and is
// const afterwards, so the row pointers TROUVER hands out stay valid until static destruction at
// exit.
const std::vector<Avertissement>& CATALOGUE() {
    static const std::vector<Avertissement> catalogue = [] {
        std::vector<Avertissement> c = lignes();
        for (Avertissement& a : c) {
            // Caption, halt message and pieces are the places where a row holds text; a text field
            // added to Avertissement needs its own conversion here.
            en_windows_1252(a.titre);
            en_windows_1252(a.arret);
            for (Morceau& m : a.message) en_windows_1252(m.texte);
        }
        return c;
    }();
    return catalogue;
}

const Avertissement* TROUVER(LONG id, int code_entree, std::string_view texte1) {
    for (const Avertissement& a : CATALOGUE()) {
        // The id alone does not settle it: when a condition fails, the scan goes on to the next
        // row of the same id, as with id 31 when text 1 is not "Put".
        if (a.id == id && s_applique(a.condition, code_entree, texte1)) return &a;
    }
    // Ids such as 0 or 39 end here; MONTRER then shows no box and returns 0.
    return nullptr;
}

}  // namespace rappelette::catalogue
