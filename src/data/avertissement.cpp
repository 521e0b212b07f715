#include <string>

#include "data/catalogue.h"
#include "data/ouvre_fichier.h"
#include "runtime/runtime.h"
#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"

namespace rappelette {

namespace catalogue {

STRING<LONGUEUR_TEXTE_ERREUR> TEXTE_ERREUR(const rt::store::Error& erreur) {
    // Behind a low-level failure the store's own "File System Error" says nothing useful: the
    // user is shown what the system said instead.
    const bool systeme = erreur.code == rt::store::kFileSystemError;
    std::string texte(rt::text::trim_right(systeme ? erreur.system_text : erreur.text));
    texte += " (";
    texte += std::to_string(systeme ? erreur.system_code : erreur.code);
    texte += ")";
    return STRING<LONGUEUR_TEXTE_ERREUR>(texte);
}

std::string COMPOSER(const Avertissement& a, std::string_view texte1, std::string_view texte2,
                     std::string_view texte_erreur) {
    const std::string_view t1 = rt::text::trim_right(texte1);
    const std::string_view t2 = rt::text::trim_right(texte2);
    const std::string_view err = rt::text::trim_right(texte_erreur);
    std::string message;
    for (const Morceau& m : a.message) {
        switch (m.genre) {
            case Genre::Litteral:
                message += m.texte;
                break;
            case Genre::Texte1:
                message += t1;
                break;
            case Genre::Texte1Minuscules:
                message += rt::text::to_lower(t1);
                break;
            case Genre::Texte2:
                message += t2;
                break;
            case Genre::TexteErreur:
                message += err;
                break;
        }
    }
    return message;
}

LONG MONTRER(rt::ui::WindowLayer& ui, const rt::store::Error& erreur, LONG id,
             std::string_view texte1, std::string_view texte2) {
    // Everything the box shows is taken at entry, so that nothing the box does can change it.
    const std::string t1(texte1);
    const std::string t2(texte2);
    const int code_entree = erreur.code;
    const STRING<LONGUEUR_TEXTE_ERREUR> texte_erreur = TEXTE_ERREUR(erreur);

    const Avertissement* a = TROUVER(id, code_entree, t1);
    if (a == nullptr) return 0;

    const std::string message = COMPOSER(*a, t1, t2, texte_erreur.view());
    const int reponse = ui.message_box(message, a->titre, a->icone, a->boutons, a->defaut,
                                       rt::ui::kModalApplication);
    switch (a->suite) {
        case Suite::Arret:
            ui.halt(a->arret);
        case Suite::ArretSurNon:
            if (reponse == rt::ui::kNo) ui.halt(a->arret);
            return 2;  // whichever other button it was
        case Suite::Reponse:
        case Suite::SansResultat:
            break;
    }
    return reponse;
}

}  // namespace catalogue

LONG AVERTISSEMENT(LONG id, std::string_view texte1, std::string_view texte2) {
    rt::Runtime& r = rt::runtime();
    // A copy: the error at entry is the one quoted, whatever happens to the store meanwhile.
    const rt::store::Error erreur = r.store->error();
    return catalogue::MONTRER(*r.ui, erreur, id, texte1, texte2);
}

}  // namespace rappelette
