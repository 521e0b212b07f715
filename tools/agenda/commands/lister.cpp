// lister: the events, with their numbers, those of a word or a code when asked.

#include "calendar/preavis.h"
#include "commands.h"
#include "files/agenda_files.h"
#include "operations/events.h"
#include "reminder_rules.h"
#include "runtime/text/cp1252.h"
#include "runtime/text/fixed_string.h"
#include "support.h"
#include "text/input.h"
#include "text/user_text.h"

namespace agenda {

namespace {

// A listing fits a terminal of 80 columns unless --large is given.
constexpr std::size_t kColumns = 80;
constexpr std::size_t kShortRecurrence = 22;
constexpr std::size_t kTextWidth = kColumns - 7 - 12 - 10 - kShortRecurrence;  // 29

}  // namespace

int run_lister(Context& c) {
    const bool large = c.line.has("large");
    // --texte: a word of the text, whatever its case and accents; --code: the code as the
    // reminder compares it (case and trailing blanks aside).
    std::optional<std::string> word, wanted_code;
    if (const std::string* t = c.line.value("texte")) {
        auto w = search_key(*t);
        if (!w) {
            c.msg.error("--texte : " + w.error);
            return kUsage;
        }
        word = *w;
    }
    if (const std::string* k = c.line.value("code")) {
        auto stored = store_code(*k);
        if (!stored) {
            c.msg.error("--code : " + stored.error);
            return kUsage;
        }
        wanted_code = rt::text::to_lower(*stored);
    }
    // A code asked without days of notice finds its events with or without them: `--code a`
    // finds "a-3", `--code a-3` that one alone.
    const bool any_notice = wanted_code && rappelette::LIRE_CODE(*wanted_code).avant == 0;
    auto listed_code = [&](std::string_view code) {
        std::string lowered = rt::text::to_lower(code);
        return any_notice ? rappelette::CODE_SANS_PREAVIS(lowered) : lowered;
    };
    AgendaFiles files(c.folder);
    if (!files.open_agenda(Access::Read, c.msg)) return files.missing() ? kSuccess : kRefused;
    std::int32_t count = 0, seen = 0;
    bool read_all = files.walk(
        c.line.has("cle") ? rt::store::Order::Key : rt::store::Order::Record, c.msg,
        [&](std::int32_t n) {
            ++seen;
            if (word && !matches_search(files.age.COMMENTAIRE.view(), *word)) return true;
            if (wanted_code &&
                !rt::text::equal_padded(listed_code(files.age.UNIQUE.view()), *wanted_code)) {
                return true;
            }
            if (count++ == 0) {
                c.out << "   N°  " << pad("Date", 12) << pad("Code", 10)
                      << pad("Répétition", large ? 48 : kShortRecurrence) << "Texte\n";
            }
            std::string number = std::to_string(n);
            if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
            std::string code = shown_store_text(files.age.UNIQUE.view());
            const std::int32_t date = files.age.DATEEVENEMENT;
            const std::string text = shown_store_text(files.age.COMMENTAIRE.view());
            c.out << number << "  " << pad(format_date(date), 12) << pad(code, 10);
            if (large) {
                c.out << pad(recurrence_words(date, files.age.UNIQUE.view()), 48) << text << '\n';
            } else {
                // The text wraps at its words within the last columns, each further line under
                // the first.
                c.out << pad(short_recurrence_words(date, files.age.UNIQUE.view()),
                             kShortRecurrence);
                bool first = true;
                for (const std::string& piece : wrap_words(text, kTextWidth)) {
                    if (!first) c.out << std::string(kColumns - kTextWidth, ' ');
                    c.out << piece << '\n';
                    first = false;
                }
            }
            return true;
        });
    files.agenda().close();
    if (!read_all) return kRefused;
    if (seen == 0) {
        c.msg.note("l'agenda est vide (« ajouter » ou « importer » le remplissent)");
    } else if (count == 0) {
        c.msg.note("aucun des " + std::to_string(seen) + " évènements ne correspond");
    }
    return kSuccess;
}

}  // namespace agenda
