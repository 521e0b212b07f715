// verifier: both files against their declared layout and key; --reparer rebuilds the key.

#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "commands.h"
#include "commands/rattrapage.h"
#include "files/agenda_files.h"
#include "files/file_io.h"
#include "reminder_rules.h"
#include "runtime/store/salvage.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

namespace {

using namespace rt::store;

// Opens `file` for reading, creating it when missing and `create` is set; the store's code.
int open_for_check(AgendaFiles& files, File& file, bool create) {
    file.open(kModeRead, AgendaFiles::open_policy());
    if (create && files.store().error_code() == kFileNotFound) {
        // create()'s own code is not looked at; if it failed, the second open tells, and its code
        // is what the caller gets.
        file.create();
        file.open(kModeRead, AgendaFiles::open_policy());
    }
    // The open checks the key block; whether the key still orders the records, this.
    if (files.store().error_code() == kOk && file.layout().kind == Kind::Keyed) {
        file.check_key();
        const int code = files.store().error_code();
        if (code != kOk) {
            // close() goes through the same store and may replace its code, so the one check_key()
            // left is put back for the return below. The caller thus finds the file closed and
            // still learns what is wrong with the key.
            file.close();
            files.store().set_error(code);
        }
    }
    return files.store().error_code();
}

// Salvages a file the store cannot open (47) and says how it went. True once the fresh file
// stands in place.
bool salvage(Context& c, File& file, std::string_view name) {
    // rt::store::salvage does the work on the path; this turns its outcome and counts into
    // messages. Only Replaced gives true. The other outcomes give an error and false, and
    // check_file stops there.
    std::string n(name);
    const bool agenda = name == AgendaFiles::kAgendaName;
    const std::string what = agenda ? " évènement(s)" : " enregistrement(s)";
    const std::filesystem::path path = file.path();
    const Layout& layout = file.layout();
    const Salvage s = rt::store::salvage(path, layout);
    switch (s.outcome) {
        case Salvage::Outcome::Replaced: {
            std::string more;
            // When the header claims more than the file holds, the three counts add up to the
            // claim: 7 saved, 1 blank and 2 lost are told as 10 announced.
            if (s.claim_not_held) {
                more += " ; l'en-tête annonçait " + std::to_string(s.saved + s.blank + s.lost) +
                        what + ", plus que le fichier n'en contient";
            }
            if (s.blank) {
                more += " ; " + std::to_string(s.blank) +
                        " enregistrement(s) faits de zéros seulement laissé(s) de côté (ce ne "
                        "sont pas des évènements)";
            }
            if (s.unaccounted) {
                more += " ; " + std::to_string(s.unaccounted) +
                        " octet(s) après les enregistrements repris n'ont pu être lus comme tels : "
                        "ils ne restent que dans l'original";
            }
            // The lost records are told even when there are none; the clauses gathered in `more`
            // appear only when they apply.
            c.msg.note(n + " : fichier abîmé remplacé par un neuf : " + std::to_string(s.saved) +
                       what + " sauvé(s), " + std::to_string(s.lost) +
                       " perdu(s) ; l'original est gardé sous « " + path_text(s.aside) + " »" +
                       more);
            return true;
        }
        case Salvage::Outcome::Unreadable:
            c.msg.error(n + " : le fichier abîmé ne se lit pas ; il n'a pas été modifié.");
            return false;
        case Salvage::Outcome::NotOurs: {
            const std::string why =
                s.not_ours == Salvage::NotOurs::OtherRecords
                    ? "ses enregistrements ne sont pas ceux de " + layout.name
                    : "ni son en-tête ni sa description ne sont ceux d'un fichier " + layout.name +
                          " de Rappelette";
            c.msg.error(n + " (" + path_text(path) +
                        ") : ce n'est pas un fichier de Rappelette abîmé (" + why +
                        ") ; rien n'en est repris, et il n'a pas été modifié. Mettez-le de "
                        "côté pour qu'un fichier neuf soit créé.");
            return false;
        }
        case Salvage::Outcome::Failed:
            break;
    }
    // Only Failed gets past the switch above, and the step it stopped at picks the reason.
    // Step::None has no reason of its own and shares PutInPlace's.
    std::string why;
    switch (s.step) {
        case Salvage::Step::WorkFolder:
            why = "le dossier de travail ne peut pas être créé";
            break;
        case Salvage::Step::CreateFresh:
            why = "le fichier neuf ne peut pas être créé";
            break;
        case Salvage::Step::ReadDamaged:
            why = "le fichier abîmé ne se lit plus";
            break;
        case Salvage::Step::WriteFresh:
            why = "le fichier neuf ne peut pas être écrit";
            break;
        case Salvage::Step::SetAside:
            why =
                "il ne peut pas être renommé : il est ouvert dans un autre programme, ou le "
                "dossier est protégé";
            break;
        case Salvage::Step::None:
        case Salvage::Step::PutInPlace:
            why = "le fichier neuf ne peut pas être mis en place";
            break;
    }
    c.msg.error(n + " : la réparation a échoué (" + why +
                ") ; le fichier abîmé n'a pas été modifié.");
    return false;
}

// Checks one file; true when it is sound (after repair, if asked and needed).
bool check_file(Context& c, AgendaFiles& files, File& file, std::string_view name,
                const std::function<void()>& check_contents) {
    // The repairs run in a fixed order, key first and salvage second, because build() can find bad
    // records that a key rebuild must not touch. Whatever `code` holds after both decides the
    // message in the switch. Every failure returns before check_contents(), which thus runs only
    // on a file opened with kOk.
    std::string n(name);
    bool repair = c.line.has("reparer");
    // The repair flag doubles as the create flag: --reparer makes a missing file, while a plain
    // check leaves early just below.
    int code = open_for_check(files, file, repair);
    if (code == kFileNotFound && !repair) {
        // Nothing to check, and a check creates nothing.
        files.note_missing(file, c.msg);
        return true;
    }
    if (code == kOk && repair && file.layout().kind == Kind::Keyed) {
        // Asked to rebuild: do it even when the key looks sound, it may be wrong unseen.
        file.close();
        // From here a sound file and one with a damaged key take the same path. Both are closed by
        // the time build() runs, since open_for_check closes a file whose key fails its check.
        code = kKeyMustBeRebuilt;
    }
    if (code == kKeyMustBeRebuilt) {
        if (!repair) {
            c.msg.error(n +
                        " : la clé est abîmée ; « rappelette-agenda verifier --reparer » la "
                        "reconstruit à partir des enregistrements.");
            return false;
        }
        file.build();
        if (files.store().error_code() == kInvalidRecordDeclaration) {
            // More than the key: the file holds bytes its header does not count. Salvaged below,
            // which keeps the original, rather than cut off by a key rebuilt.
            code = kInvalidRecordDeclaration;
        } else if (files.store().error_code() != kOk) {
            int b = files.store().error_code();
            // When the text made for this file differs from the plain one, it has a more precise
            // reason to give. It is therefore tried before the general message about a busy file.
            if (std::string why = files.last_error(file, true); why != files.last_error()) {
                c.msg.error(n + " : la clé ne peut pas être reconstruite : " + why + ".");
            } else if (b == kAccessDenied || b == kFileLocked) {
                c.msg.error(n +
                            " : la clé ne peut pas être reconstruite tant que Rappelette "
                            "utilise le fichier ; réessayez dans un instant.");
            } else {
                c.msg.error(n + " : la reconstruction de la clé a échoué (" + files.last_error() +
                            ").");
            }
            return false;
        }
        if (code != kInvalidRecordDeclaration) {
            // The rebuilt key goes through the full check again. A code other than kOk gives no
            // note and carries on down: an invalid declaration still reaches salvage, and a key
            // still bad ends in the switch's default, not in a second rebuild.
            code = open_for_check(files, file, true);
            if (code == kOk) c.msg.note(n + " : clé reconstruite");
        }
    }
    if (code == kInvalidRecordDeclaration && repair) {
        if (!salvage(c, file, name)) return false;
        // salvage() put a fresh file at the path, so it has to be opened before its contents can
        // be read. Creating is off: a file missing at this point is an error, not a reason to
        // start an empty one.
        code = open_for_check(files, file, false);
    }
    switch (code) {
        case kOk:
            break;
        // Reached without --reparer, or when the file gives this code again after a salvage.
        case kInvalidRecordDeclaration:
            // Rappelette reads the agenda but never creates it; it does create its settings.
            c.msg.error(n + " (" + path_text(file.path()) +
                        ") : les enregistrements n'ont pas la disposition attendue ; ce n'est "
                        "pas un fichier de Rappelette, ou il est abîmé. Mettez-le de côté : " +
                        (n == AgendaFiles::kAgendaName
                             ? "rappelette-agenda en créera un neuf, vide, au prochain "
                               "« ajouter » ou « importer »."
                             : "Rappelette en créera un neuf, vide, à son prochain lancement "
                               "(ou rappelette-agenda, au prochain « intervalle »)."));
            return false;
        case kAccessDenied:
        case kFileLocked:
            if (std::string why = files.last_error(file, repair); why != files.last_error()) {
                c.msg.error(n + " : le fichier ne peut pas être " +
                            (repair ? "réparé : " : "lu : ") + why + ".");
                return false;
            }
            c.msg.error(n +
                        " : le fichier est utilisé par un autre programme qui en interdit la "
                        "lecture ; réessayez dans un instant.");
            return false;
        default:
            c.msg.error(n + " : le fichier ne peut pas être ouvert (" +
                        files.last_error(file, repair) + ").");
            return false;
    }
    // The callback reads records through the open file, so the close has to come after it.
    check_contents();
    file.close();
    return true;
}

}  // namespace

// Both checks run and store their results before these are combined, so trouble in the agenda does
// not keep the settings from being checked. kSuccess needs both to be true. Warnings about events
// do not change that, and neither does a missing file when --reparer is not given.
int run_verifier(Context& c) {
    AgendaFiles files(c.folder);
    bool agenda_ok = check_file(c, files, files.agenda(), "EPHEMERI", [&] {
        int count = 0, silent = 0, controls = 0;
        // Problems are told one by one for the first few of each sort, then counted: a damaged
        // agenda of millions of records must not answer with millions of lines.
        constexpr int kTold = 10;
        // During the walk the fields of the current record are read from files.age, and `n` is its
        // number.
        bool read_all = files.walk(Order::Record, c.msg, [&](std::int32_t n) {
            ++count;
            // The editor never stores a control character; another program may have.
            for (const auto& [field, what, option] :
                 {std::tuple{files.age.COMMENTAIRE.view(), "le texte", "--texte"},
                  std::tuple{files.age.UNIQUE.view(), "le code", "--code"}}) {
                // `controls` goes up only for a field that has a control character, and keeps
                // rising past kTold so that the rest can be counted: 13 such fields give 10
                // warnings, then a line for 3 others. It counts fields, not events: one event with
                // both its text and its code affected adds 2.
                if (std::string ctl = control_character_in(from_store_text(field));
                    !ctl.empty() && ++controls <= kTold) {
                    c.msg.warning(record_name(n) + " : " + what + " contient " + ctl +
                                  " ; il s'affiche « " + shown_store_text(field) +
                                  " », et l'export CSV le refuse. « rappelette-agenda modifier " +
                                  std::to_string(n) + " " + option + " ... » le remplace.");
                }
            }
            if (!can_be_announced(files.age.DATEEVENEMENT, files.age.UNIQUE.view())) {
                // Raised before the comparison, so the total stays exact once the warnings stop:
                // 25 silent events give 10 warnings, a line for 15 others, and 25 in the closing
                // note.
                if (++silent <= kTold) {
                    warn_if_never_announced(c.msg, record_name(n), files.age.DATEEVENEMENT,
                                            files.age.UNIQUE.view());
                }
            }
            return true;
        });
        if (controls > kTold) {
            c.msg.warning(std::to_string(controls - kTold) +
                          " autre(s) texte(s) ou code(s) contiennent un caractère de contrôle.");
        }
        if (silent > kTold) {
            c.msg.warning(std::to_string(silent - kTold) +
                          " autre(s) évènement(s) ne seront jamais annoncés.");
        }
        // A walk that stopped early has counted only part of the events, so the good news and its
        // total wait for a full one.
        if (read_all) {
            c.msg.note("l'agenda (EPHEMERI.rpl) est en bon état : " + std::to_string(count) +
                       " évènement(s)" +
                       (silent ? ", dont " + std::to_string(silent) + " jamais annoncé(s)" : ""));
        }
    });
    bool settings_ok = check_file(c, files, files.settings(), "RAPPELS", [&] {
        std::int32_t count = files.settings().records();
        // The interval is taken from record 1. files.rap is used only after the store answers kOk,
        // since otherwise it would not hold that record.
        files.settings().get(1);
        if (files.store().error_code() != kOk) {
            c.msg.note(
                "les réglages (RAPPELS.rpl) sont en bon état : aucun réglage (pas de "
                "re-vérification)");
            return;
        }
        std::string what = "les réglages (RAPPELS.rpl) sont en bon état : intervalle " +
                           hundredths_text(files.rap.RAPPELS);
        // The value is shown even when negative, with its meaning after it; zero gets no such
        // remark.
        if (files.rap.RAPPELS < 0) what += " (négatif : pas de re-vérification)";
        what += look_back_words(files, count);
        c.msg.note(what);
    });
    return agenda_ok && settings_ok ? kSuccess : kRefused;
}

}  // namespace agenda
