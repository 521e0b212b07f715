/*
 * Opens the agenda and the settings through one shared store, turns its codes into French
 * messages, and moves records through buffers bound to the two files. Store operations leave their
 * outcome in the store's error code, so the code is read before another call can replace it. A
 * caller opens a file first, then walks the agenda or rewrites a settings record; the rewrite
 * closes the settings itself, so another one needs a fresh open. After a refusal, what_prevents
 * inspects the folder, and the store's own code is told when nothing visible stands in the way.
 */
#include "agenda_files.h"

#include <span>

#include "data/fichiers.h"
#include "file_io.h"
#include "runtime/store/file_system.h"
#include "runtime/store/salvage.h"

namespace agenda {

namespace {

// Gives a view of the record's own bytes, not a copy: the record must outlive whatever holds the
// span, and must not move.
template <class Record>
std::span<std::byte> bytes_of(Record& r) {
    return std::as_writable_bytes(std::span(&r, 1));
}

}  // namespace

// Members are built in the order the class declares them, so age, rap and store_ exist before the
// two files that are bound to them, and outlive them on destruction. The spans point into this
// very object, which is why it cannot be copied.
AgendaFiles::AgendaFiles(const std::filesystem::path& folder)
    : store_(folder),
      agenda_(store_, rappelette::LAYOUT_EPHEMERI(), bytes_of(age)),
      settings_(store_, rappelette::LAYOUT_RAPPELS(), bytes_of(rap)) {}

namespace {

// The store's codes in the editor's language (the store's own texts are English).
std::string french_text(int code) {
    using namespace rt::store;
    // A code without a text of its own still reaches the user as a number, since last_error() puts
    // the code in front of these words.
    switch (code) {
        case kOk:
            return "aucune erreur";
        case kInvalidFunction:
            return "opération inconnue de ce fichier";
        case kFileNotFound:
            return "fichier introuvable";
        case kPathNotFound:
            return "dossier introuvable";
        case kAccessDenied:
            return "accès refusé";
        case kFileLocked:
            return "fichier verrouillé";
        case kRecordNotAvailable:
            return "enregistrement absent";
        case kFileNotOpen:
            return "fichier non ouvert";
        case kKeyMustBeRebuilt:
            return "clé à reconstruire";
        case kInvalidRecordDeclaration:
            return "disposition d'enregistrement inattendue";
        case kFileAlreadyOpen:
            return "fichier déjà ouvert";
        case kInvalidParameter:
            return "paramètre refusé";
        case kRecordChanged:
            return "enregistrement changé par un autre programme";
        case kFileSystemError:
            return "erreur du système de fichiers";
        default:
            return "erreur inconnue";
    }
}

}  // namespace

std::string AgendaFiles::last_error() const {
    const rt::store::Error& e = store_.error();
    std::string s = "code " + std::to_string(e.code) + ", " + french_text(e.code);
    // A change that found the key damaged where it read it: said with the way out, as open says it.
    if (e.code == rt::store::kKeyMustBeRebuilt) {
        s += " ; « rappelette-agenda verifier --reparer » la reconstruit";
    }
    // The system's own text and number are added for this code alone; the other codes are already
    // explained by french_text().
    if (e.code == rt::store::kFileSystemError && !e.system_text.empty()) {
        s += " : " + e.system_text + " (" + std::to_string(e.system_code) + ")";
        if (e.system_code == rt::store::disk_full_error().code) s += " : le disque est plein";
    }
    return s;
}

std::string AgendaFiles::last_error(const rt::store::File& file, bool write) const {
    using namespace rt::store;
    // what_prevents() looks at the folder through std::filesystem and not through the store, so
    // last_error() below still finds the error of the failed operation.
    const int code = store_.error_code();
    // Only a refusal of the system can come from what stands in the folder.
    if (code == kFileNotFound || code == kAccessDenied || code == kFileLocked ||
        code == kFileSystemError) {
        if (std::string why = what_prevents(file.path(), write); !why.empty()) return why;
    }
    return last_error();
}

// Compares the target with the paths each file can occupy, and gives back a view of a constant
// name, which stays valid after the call. For a record file X.rpl these are X.rpl, X.rpl.journal,
// X.rpl.lock and names starting with X.rpl.new-.
std::string_view AgendaFiles::owner_of(const std::filesystem::path& target) {
    const std::pair<rt::store::File*, std::string_view> owners[] = {{&agenda_, kAgendaName},
                                                                    {&settings_, kSettingsName}};
    for (const auto& [file, name] : owners) {
        const std::filesystem::path record_file = file->path();
        for (const char* side : {"", ".journal", ".lock"}) {
            // A fresh copy for each suffix, because += changes the path in place. It appends to
            // the file name itself, where / would add a new path component.
            std::filesystem::path p = record_file;
            p += side;
            if (same_file(target, p)) return name;
        }
        // NAME.rpl.new-PID, while another process creates the file.
        const std::string stem = path_text(record_file.filename()) + ".new-";
        // A bare file name has an empty parent path, which stands for the current folder and is
        // compared as ".". The other process's number is not known here, so the name is matched by
        // its beginning only, once the folders are found to be the same.
        if (same_file(target.parent_path().empty() ? "." : target.parent_path(),
                      record_file.parent_path()) &&
            path_text(target.filename()).starts_with(stem)) {
            return name;
        }
    }
    return {};
}

bool AgendaFiles::open_agenda(Access access, Messages& msg) {
    return open(agenda_, kAgendaName, access, msg);
}

bool AgendaFiles::open_settings(Access access, Messages& msg) {
    return open(settings_, kSettingsName, access, msg);
}

rt::store::OpenPolicy AgendaFiles::open_policy() {
    rt::store::OpenPolicy p;
    // A lock mark left by a program that died here frees the settings at once: waiting for it to
    // stay still would only refuse the user for nothing.
    p.take_dead_holders_mark = true;
    return p;
}

// Works from what lies beside the file, without opening anything; the caller must already know
// that the file itself is missing, since the message says so.
bool AgendaFiles::warn_repair_remains(const rt::store::File& file, Messages& msg) {
    const auto remains = rt::store::repair_remains(store_.fs(), file.path());
    if (remains.empty()) return false;
    const std::string n = file.layout().name;
    std::string names;
    // The separator depends on whether a name is already there: remains a and b give "« a », « b
    // »".
    for (const auto& r : remains) names += (names.empty() ? "« " : ", « ") + r + " »";
    msg.warning("le fichier " + n + " manque, mais une réparation a laissé à côté " + names +
                " dans " + path_text(store_.directory()) +
                " : ce n'est pas un fichier vide. Pour reprendre ce qu'il contenait, renommez "
                "la copie abîmée en « " +
                path_text(file.path().filename()) +
                " » puis lancez « rappelette-agenda verifier --reparer » ; une réparation en "
                "cours se termine d'elle-même.");
    return true;
}

void AgendaFiles::note_missing(const rt::store::File& file, Messages& msg) {
    // With repair remains in the folder, saying that there is no agenda yet would be wrong, so the
    // warning takes the place of the note.
    if (warn_repair_remains(file, msg)) return;
    const std::string where = path_text(store_.directory());
    // The file is recognised by its address, so the argument has to be one of this object's two
    // members; anything but agenda_ gets the settings text.
    if (&file == &agenda_) {
        msg.note("il n'y a pas encore d'agenda (EPHEMERI) dans " + where +
                 " ; « rappelette-agenda ajouter JJ/MM/AAAA CODE TEXTE » ou « rappelette-agenda "
                 "importer FICHIER » en crée un, « rappelette-agenda demo » en écrit un "
                 "d'exemple");
    } else {
        msg.note("il n'y a pas encore de réglage (RAPPELS) dans " + where +
                 " : pas de re-vérification ; « rappelette-agenda intervalle DUREE » en crée un, "
                 "Rappelette aussi à son prochain lancement");
    }
}

// Tries a plain open first, creates the file only when that finds none and writing was asked for,
// then turns the code that remains into one message. Every false return has told the user
// something.
bool AgendaFiles::open(rt::store::File& file, std::string_view name, Access access, Messages& msg) {
    using namespace rt::store;
    std::uint8_t mode = access == Access::Write ? kModeWrite : kModeRead;
    file.open(mode, open_policy());
    // Kept at once, before later calls replace the code. The flag is shared by both files and
    // describes the latest open, so missing() must be asked before the other file is opened.
    missing_ = store_.error_code() == kFileNotFound;
    if (missing_ && access == Access::Read) {
        note_missing(file, msg);
        return false;
    }
    if (missing_) {
        // A missing file is no result in itself for a writer, so missing() stays false whatever
        // happens next. Repair remains bring a warning here but do not stop the creation.
        missing_ = false;
        (void)warn_repair_remains(file, msg);
        file.create();
        // Another editor may have created it meanwhile; the second open tells. A creation that
        // failed is told as it failed (a full disk), not as the missing file the open would find.
        if (store_.error_code() == kOk) file.open(mode, open_policy());
    }
    // This is the code of the last step tried: the first open, a failed creation, or the open that
    // follows a successful one.
    int code = store_.error_code();
    if (code == kOk) return true;
    std::string n(name);
    const bool write = access == Access::Write;
    // A folder, a pipe or a permission in the way: said as it is, since retrying cannot help.
    if (code != kKeyMustBeRebuilt && code != kInvalidRecordDeclaration && code != kPathNotFound) {
        // The folder is inspected after the refusal, so an obstacle that has gone meanwhile gives
        // an empty answer and the switch below explains the store's code instead.
        if (std::string why = what_prevents(file.path(), write); !why.empty()) {
            msg.error("le fichier " + n + " ne peut pas être " + (write ? "modifié" : "lu") +
                      " : " + why + (write ? " (rien n'a été modifié)." : "."));
            return false;
        }
    }
    switch (code) {
        case kFileLocked:
            // The plain kind's lock mark: taken by the reminder around its own writes, or left
            // by one that stopped. The reminder takes an abandoned one over when it next starts.
            msg.error("le fichier " + n +
                      " est verrouillé par Rappelette en ce moment ; réessayez dans un instant "
                      "(rien n'a été modifié). Un verrou abandonné est levé au prochain "
                      "lancement de Rappelette.");
            break;
        case kAccessDenied:
            // Nothing in the way: another program's sharing refuses this open.
            if (write) {
                msg.error("le fichier " + n +
                          " est utilisé par Rappelette en ce moment ; réessayez dans un instant "
                          "(rien n'a été modifié).");
            } else {
                msg.error("le fichier " + n +
                          " est utilisé par un autre programme qui en "
                          "interdit la lecture ; réessayez dans un instant.");
            }
            break;
        case kKeyMustBeRebuilt:
            msg.error("la clé du fichier " + n +
                      " est abîmée ; « rappelette-agenda verifier --reparer » la reconstruit.");
            break;
        case kInvalidRecordDeclaration:
            msg.error("le fichier " + n + " (" + path_text(file.path()) +
                      ") n'a pas la disposition d'enregistrement attendue ; ce n'est pas un "
                      "fichier de Rappelette, ou il est abîmé. Il n'a pas été modifié.");
            break;
        case kPathNotFound:
            msg.error("le dossier de " + n + " est introuvable : " + path_text(store_.directory()));
            break;
        default: {
            std::error_code ec;
            // symlink_status looks at the link itself while exists follows it, so the two together
            // recognise a link whose target is gone. what_prevents takes such a link for an absent
            // file and reports nothing, which is why it is sorted out here.
            const auto link = std::filesystem::symlink_status(file.path(), ec);
            if (std::filesystem::is_symlink(link) && !std::filesystem::exists(file.path(), ec)) {
                msg.error("le fichier " + n + " (" + path_text(file.path()) +
                          ") est un lien vers « " +
                          path_text(std::filesystem::read_symlink(file.path(), ec)) +
                          " », qui n'existe pas ; rien n'a été lu ni modifié. Remettez le "
                          "fichier à sa place, ou retirez le lien.");
                break;
            }
            msg.error("le fichier " + n + " ne peut pas être ouvert (" + last_error() + ").");
            break;
        }
    }
    return false;
}

bool AgendaFiles::rewrite_settings(Messages& msg, std::string_view when_locked,
                                   const std::function<void(bool existed)>& change) {
    return rewrite_settings(1, msg, when_locked, change);
}

// Works in a fixed order under the lock: count the records, fill the gap, read, change, write,
// then unlock and close. The settings must already be open for writing, and `number` starts at 1.
bool AgendaFiles::rewrite_settings(std::int32_t number, Messages& msg, std::string_view when_locked,
                                   const std::function<void(bool existed)>& change) {
    if (!settings_.lock()) {
        // A failed lock() is put down to the reminder only when the code says locked and the
        // folder shows no obstacle, that is, when both forms of last_error() give the same text. A
        // folder standing where the lock mark goes is therefore told as such, not as a reminder at
        // work.
        if (std::string why = last_error(settings_, true);
            store_.error_code() == rt::store::kFileLocked && why == last_error()) {
            msg.error(std::string(when_locked));
        } else {
            msg.error("RAPPELS : le réglage ne peut pas être écrit : " + why +
                      " (rien n'a été modifié).");
        }
        settings_.close();
        return false;
    }
    // The records before `number` that the file lacks, blank.
    const std::int32_t held = settings_.records();
    bool written = store_.error_code() == rt::store::kOk;
    // For number 2 and an empty file, n = 0 is below 1 and one blank is added; with one record
    // held, n = 1 stops the loop at once. For number 1 it never runs. The first failed add ends
    // it.
    for (std::int32_t n = held; written && n < number - 1; ++n) {
        // add() writes what the bound buffer holds, so it is blanked first; otherwise values left
        // in it by the caller would end up in the filler record.
        rap = {};
        settings_.add();
        written = store_.error_code() == rt::store::kOk;
    }
    bool exists = false;
    if (written) {
        // The read decides between rewriting and appending. This method does not clear `rap` when
        // the read fails, so `change` has to fill the whole record when it is told false.
        settings_.get(number);
        exists = store_.error_code() == rt::store::kOk;
        change(exists);
        if (exists) {
            settings_.put();
        } else {
            settings_.add();
        }
        written = store_.error_code() == rt::store::kOk;
    }
    // Taken before unlock() and close(), which go through the same store and could replace its
    // error. On success the text is simply not used.
    const std::string why = last_error(settings_, true);
    settings_.unlock();
    settings_.close();
    // Unlike a refused lock, a failure here may come after a blank record was added, so the
    // message does not claim that nothing was modified.
    if (!written) {
        msg.error("RAPPELS, enregistrement " + std::to_string(number) +
                  " : le réglage n'a pas pu être écrit (" + why + ").");
    }
    return written;
}

// Sets the reading order before the first read of a walk. A damaged key gets its own message
// because the user can repair it; other failures are told with the store's code.
bool AgendaFiles::start_walk(rt::store::Order order, Messages& msg) {
    agenda_.set(order);
    if (store_.error_code() == rt::store::kKeyMustBeRebuilt) {
        // Its key no longer orders the records: key order cannot be had until it is rebuilt.
        msg.error(
            "La clé du fichier EPHEMERI est abîmée ; « rappelette-agenda verifier --reparer » "
            "la reconstruit.");
        return false;
    }
    if (store_.error_code() != rt::store::kOk) {
        msg.error("Le fichier EPHEMERI ne se lit pas (" + last_error() + ").");
        return false;
    }
    return true;
}

// Must be called right after a read, since it judges nothing but the code the store holds at that
// moment.
bool AgendaFiles::read_on(Messages& msg) {
    if (store_.error_code() == rt::store::kOk) return true;
    msg.error("le fichier EPHEMERI ne se lit pas jusqu'au bout (" + last_error() + ").");
    return false;
}

// Stopping early is a success: when `each` returns false the walk ends and gives true, so false
// always means that a read or the start failed.
bool AgendaFiles::walk(rt::store::Order order, Messages& msg,
                       const std::function<bool(std::int32_t record)>& each) {
    if (!start_walk(order, msg)) return false;
    // The end is tested before reading, so an empty agenda gives true without `each` being called.
    while (!agenda_.eof()) {
        agenda_.next();
        // The check comes before the callback, so `each` is not given the contents of `age` after
        // a failed read.
        if (!read_on(msg)) return false;
        if (!each(agenda_.current_record())) return true;
    }
    return true;
}

bool AgendaFiles::walk_pieces(Messages& msg,
                              const std::function<bool(const rt::store::File::Piece&)>& each) {
    if (!start_walk(rt::store::Order::Record, msg)) return false;
    while (!agenda_.eof()) {
        // The piece lives for one turn of the loop, so `each` must not keep a reference to it.
        // Results mean the same as in walk().
        const rt::store::File::Piece piece = agenda_.next_piece();
        if (!read_on(msg)) return false;
        if (!each(piece)) return true;
    }
    return true;
}

}  // namespace agenda
