#include "agenda_window.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <system_error>

#include "calendar/preavis.h"
#include "commands/avant.h"
#include "commands/support.h"
#include "definitions.h"
#include "files/file_io.h"
#include "files/undo.h"
#include "operations/events.h"
#include "operations/exchange.h"
#include "operations/settings.h"
#include "reminder_rules.h"
#include "runtime/runtime.h"
#include "runtime/text/cp1252.h"
#include "text/input.h"
#include "text/typography.h"
#include "text/user_text.h"

namespace agenda::window {

namespace {

using rt::ui::WindowLayer;

std::string cp(std::string_view utf8) { return rt::text::from_utf8(utf8).value_or("?"); }

std::string trimmed(const char* p, std::size_t n) {
    std::string s(p, n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

void fill(char* p, std::size_t n, std::string_view text) {
    std::memset(p, ' ', n);
    std::memcpy(p, text.data(), std::min(n, text.size()));
}

// A note of the command line as a sentence of the status line (Windows-1252): its first letter
// in capitals, as the window writes its own.
std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = rt::text::to_upper(text[0]);
    return text;
}

// The recurrence in words, for the list: the code's rule, « très important » marked.
std::string recurrence_cell(std::string_view code) {
    const CodeMeaning m = meaning_of_code(code);
    std::string words;
    switch (m.recurrence) {
        case Recurrence::Once:
            words = "Une seule fois";
            break;
        case Recurrence::Yearly:
            words =
                "Chaque ann\xE9"
                "e";
            break;
        case Recurrence::Weekly:
            words = "Chaque semaine";
            break;
        case Recurrence::Monthly:
            words = "Chaque mois";
            break;
        case Recurrence::Never:
            words = "Jamais annonc\xE9";
            break;
    }
    if (m.important) words += ", tr\xE8s important";
    if (const int days = rappelette::LIRE_CODE(code).avant; days > 0) {
        words += ", " + std::to_string(days) + " j avant";
    }
    return words;
}

// The list's rows: the agenda read whole, then the ones the search keeps, in the order chosen.
class EventList final : public rt::ui::RowSource {
public:
    std::size_t row_count() const override { return shown_.size(); }
    std::string cell(std::size_t row, std::size_t column) const override {
        const EventValues& e = all_[shown_[row]].event;
        if (column == 0) return format_date(e.serial);
        if (column == 1) return recurrence_cell(e.code);
        return cp(shown_store_text(e.comment));
    }
    // The rows shown are emptied with the old ones: they indexed them.
    void set(std::vector<EventRow> rows) {
        all_ = std::move(rows);
        shown_.clear();
    }
    void arrange(std::string_view folded_word, bool by_date) {
        shown_.clear();
        for (std::size_t i = 0; i < all_.size(); ++i) {
            if (folded_word.empty() || matches_search(all_[i].event.comment, folded_word)) {
                shown_.push_back(i);
            }
        }
        if (by_date) {
            std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
                return all_[a].event.serial < all_[b].event.serial;
            });
        }
    }
    const EventRow* at(int row) const {
        if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return nullptr;
        return &all_[shown_[static_cast<std::size_t>(row)]];
    }
    int row_of(std::int32_t record) const {
        for (std::size_t i = 0; i < shown_.size(); ++i) {
            if (all_[shown_[i]].record == record) return static_cast<int>(i);
        }
        return -1;
    }

private:
    std::vector<EventRow> all_;
    std::vector<std::size_t> shown_;
};

// What the agenda's file looked like when the list was read: another program's change moves it.
struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool exists = false;
    bool operator==(const Stamp&) const = default;
};

Stamp stamp_of(const std::filesystem::path& folder) {
    std::error_code ec;
    Stamp s;
    const auto file = folder / "EPHEMERI.rpl";
    s.exists = std::filesystem::exists(file, ec);
    if (s.exists) {
        s.time = std::filesystem::last_write_time(file, ec);
        s.size = std::filesystem::file_size(file, ec);
    }
    return s;
}

int box(std::string_view utf8, rt::ui::Icon icon, int buttons = rt::ui::kOk,
        int default_button = rt::ui::kOk) {
    return rt::runtime().ui->message_box(cp(utf8), "Agenda de Rappelette", icon, buttons,
                                         default_button, rt::ui::kModalApplication);
}

// The messages of an operation, one a line, without the program's name.
struct Told {
    std::ostringstream text;
    Messages msg{text, ""};
    std::string str() const {
        std::string s = text.str();
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
};

// The warnings about an event as a box words them (UTF-8): each a sentence of its own, in a
// paragraph of its own, rather than the command line's lines that name where the event is.
std::string warning_paragraphs(const std::vector<std::string>& warnings) {
    std::string text;
    for (const auto& w : warnings) {
        if (!text.empty()) text += "\n\n";
        std::string sentence = "Attention : " + w;
        if (sentence.back() != '.') sentence += '.';
        text += french_spacing(sentence);
    }
    return text;
}

// Runs dialog `w` until it closes, then releases it: `first` is selected when it opens, `cancel`
// closes it, `ok` calls `accept`, which closes it by returning true; `other` sees every other
// event and control.
template <class Accept, class Other>
void run_dialog(WindowLayer& ui, rt::ui::WindowId w, int first, int ok, int cancel, Accept accept,
                Other other) {
    ui.open(w);
    while (ui.next_event(w)) {
        const int e = ui.event();
        const int c = ui.control();
        if (e == rt::ui::kOpenWindow) ui.select(w, first);
        if (e == rt::ui::kAccepted && c == cancel) ui.post(w, rt::ui::kCloseWindow);
        if (e == rt::ui::kAccepted && c == ok) {
            if (accept()) ui.post(w, rt::ui::kCloseWindow);
        } else {
            other(e, c);
        }
    }
    ui.release(w);
}

// The event dialog. `event` holds the event to change (or the new one's start) and gets what
// was entered; false when the user gave up.
bool edit_event(EventValues& event, bool is_new, const Context& base) {
    WindowLayer& ui = *rt::runtime().ui;
    char date[kDateLength];
    char text[120];
    char remaining[kRemainingLength];
    char advance[kAdvanceLength];
    std::int32_t kind = 0;
    std::uint8_t important = 0;
    const CodeMeaning initial = meaning_of_code(event.code);
    fill(date, sizeof date, format_date(event.serial));
    fill(text, sizeof text, event.comment);
    if (initial.recurrence != Recurrence::Never)
        kind = static_cast<std::int32_t>(initial.recurrence);
    important = initial.important ? 1 : 0;
    const std::int32_t initial_kind = kind;
    const std::uint8_t initial_important = important;
    // The days of notice, blank for none; an event's own stay as they are unless changed here.
    const int initial_advance = rappelette::LIRE_CODE(event.code).avant;
    fill(advance, sizeof advance, initial_advance > 0 ? std::to_string(initial_advance) : "");
    auto update_remaining = [&](int left) {
        fill(remaining, sizeof remaining,
             "reste " + std::to_string(left) + " caract\xE8re" + (left > 1 ? "s" : ""));
    };
    update_remaining(120 - static_cast<int>(trimmed(text, sizeof text).size()));
    rt::ui::WindowDef def = event_dialog();
    def.caption = is_new ? "Ajouter un \xE9v\xE8nement" : "Modifier l'\xE9v\xE8nement";
    const auto w =
        ui.create(def, {rt::ui::Variable::edit_text(date, sizeof date),
                        rt::ui::Variable::edit_long(&kind), rt::ui::Variable::edit_byte(&important),
                        rt::ui::Variable::edit_text(text, sizeof text),
                        rt::ui::Variable::text(remaining, sizeof remaining),
                        rt::ui::Variable::edit_text(advance, sizeof advance)});
    bool saved = false;
    auto accept = [&] {
        // Checked as the command line checks them, with its words.
        const auto serial = parse_date(rt::text::to_utf8(trimmed(date, sizeof date)));
        if (!serial) {
            box("Date : " + serial.error, rt::ui::Icon::Exclamation);
            ui.select(w, kDate);
            return false;
        }
        const auto comment = store_comment(rt::text::to_utf8(trimmed(text, sizeof text)), false);
        if (!comment) {
            box("Texte : " + comment.error, rt::ui::Icon::Exclamation);
            ui.select(w, kText);
            return false;
        }
        // Checked as « --avant » checks them; blank is none, as 0.
        const std::string advance_text = rt::text::to_utf8(trimmed(advance, sizeof advance));
        const auto days = advance_text.empty() ? Parsed<int>::ok(0) : parse_advance(advance_text);
        if (!days) {
            box("Pr\xC3\xA9venir \xE2\x80\xA6 jours avant : " + days.error,
                rt::ui::Icon::Exclamation);
            ui.select(w, kAdvance);
            return false;
        }
        // What the dialog does not show is kept as it stands.
        EventValues entered = event;
        entered.serial = *serial;
        entered.comment = *comment;
        if (is_new || kind != initial_kind || important != initial_important) {
            static const char* kCodes[] = {"u", "a", "h", "m"};
            entered.code = rappelette::CODE_AVEC_PREAVIS(
                std::string(kCodes[std::clamp(kind, 0, 3)]) + (important ? "!" : ""), *days);
        } else if (*days != initial_advance) {
            const auto code = code_with_advance(event.code, *days);
            if (!code) {
                // A code no rule reads: the window's way out is to choose the repetition.
                box("Pr\xC3\xA9venir \xE2\x80\xA6 jours avant : le code \xC2\xAB " +
                        shown_store_text(event.code) +
                        " \xC2\xBB de cet \xC3\xA9v\xC3\xA8nement n'est compris par aucune "
                        "r\xC3\xA8gle de Rappelette : choisissez d'abord sa "
                        "r\xC3\xA9p\xC3\xA9tition.",
                    rt::ui::Icon::Exclamation);
                ui.select(w, kKind);
                return false;
            }
            entered.code = *code;
        }
        Told unused;
        std::ostringstream no_output;
        const Context for_warnings{base.line,  base.folder, no_output,
                                   unused.msg, base.now,    base.long_date_pattern};
        const auto warnings = event_warnings(for_warnings, entered);
        if (!warnings.empty() &&
            box(warning_paragraphs(warnings) + "\n\nEnregistrer quand m\xC3\xAAme ?",
                rt::ui::Icon::Question, rt::ui::kYes | rt::ui::kNo, rt::ui::kNo) != rt::ui::kYes) {
            return false;
        }
        event = entered;
        saved = true;
        return true;
    };
    run_dialog(ui, w, kDate, kOk, kCancel, accept, [&](int e, int c) {
        if (e == rt::ui::kChanged && c == kText) {
            update_remaining(120 - static_cast<int>(trimmed(text, sizeof text).size()));
            ui.redisplay(w, kRemaining);
        }
    });
    return saved;
}

class AgendaWindow {
public:
    explicit AgendaWindow(const Context& c)
        : context_(c), folder_(c.folder), today_(today(c)), ui_(*rt::runtime().ui) {
        fill(search_, sizeof search_, "");
        fill(status_, sizeof status_, "");
        fill(interval_, sizeof interval_, "");
        fill(look_back_days_, sizeof look_back_days_, "");
    }

    void run() {
        w_ = ui_.create(
            agenda_window(),
            {rt::ui::Variable::edit_text(search_, sizeof search_),
             rt::ui::Variable::edit_long(&order_), rt::ui::Variable::text(status_, sizeof status_),
             rt::ui::Variable::edit_byte(&startup_), rt::ui::Variable::edit_byte(&look_back_),
             rt::ui::Variable::edit_text(look_back_days_, sizeof look_back_days_),
             rt::ui::Variable::text(interval_, sizeof interval_)});
        {
            Told t;
            const auto state = login_start(t.msg);
            startup_ = state && state->enabled ? 1 : 0;
        }
        show_interval();
        show_look_back();
        reload();
        ui_.set_rows(w_, kList, &rows_);
        ui_.open(w_);
        while (ui_.next_event(w_)) handle(ui_.event(), ui_.control());
        ui_.release(w_);
    }

private:
    void handle(int e, int c) {
        // The days typed are taken when the user moves on, as the window closes too.
        if (e == rt::ui::kChanged && c == kLookBackDays) look_back_typed_ = true;
        if ((e == rt::ui::kSelected && c != kLookBackDays) || e == rt::ui::kCloseWindow) {
            take_look_back_days();
        }
        if (e == rt::ui::kOpenWindow) ui_.select(w_, kList);
        if (e == rt::ui::kGainFocus) reload_if_changed();
        if (e == rt::ui::kChanged && c == kSearch) rearrange();
        if (e == rt::ui::kNewSelection && c == kOrder) rearrange();
        if (e == rt::ui::kAlertKey && c == kList) remove();
        if (e != rt::ui::kAccepted) return;
        if (c == kAdd) add();
        if (c == kModify || c == kList) modify();
        if (c == kDelete) remove();
        if (c == kUndo) undo();
        if (c == kClose) ui_.post(w_, rt::ui::kCloseWindow);
        if (c == kUpcoming) report("prochains", run_prochains);
        if (c == kVerify) report("verifier", run_verifier);
        if (c == kStartup) toggle_startup();
        if (c == kLookBack) toggle_look_back();
        if (c == kImport) import();
        if (c == kExport) export_agenda();
        if (c == kIntervalChange) change_interval();
    }

    void toggle_startup() {
        Told t;
        if (!(startup_ ? enable_login_start(with(t)) : disable_login_start(t.msg))) {
            box(t.str(), rt::ui::Icon::Stop);
            startup_ = startup_ ? 0 : 1;
            ui_.redisplay(w_, kStartup);
            return;
        }
        status(startup_ ? "Rappelette sera lanc\xE9 \xE0 l'ouverture de session"
                        : "Rappelette ne sera plus lanc\xE9 \xE0 l'ouverture de session");
    }

    // The context of an operation: this window's folder and clock, its messages into `t`.
    Context with(Told& t) {
        return Context{context_.line, folder_,      sink_,
                       t.msg,         context_.now, context_.long_date_pattern};
    }

    // A command's own report, in a box: the same code and the same words as on the command line.
    void report(std::string_view name, int (*command)(Context&)) {
        CommandLine line;
        line.command = find_command(name);
        std::ostringstream out;
        Told t;
        Context c{line, folder_, out, t.msg, context_.now, context_.long_date_pattern};
        const int code = command(c);
        std::string text = out.str();
        if (!t.str().empty()) text += (text.empty() ? "" : "\n") + t.str();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        box(text, code == kSuccess ? rt::ui::Icon::None : rt::ui::Icon::Exclamation);
    }

    void reload() {
        // The selected event is found by its number before the rows it was among are replaced.
        const std::int32_t record = selected_record();
        Told t;
        auto rows = read_events(folder_, t.msg);
        stamp_ = stamp_of(folder_);
        if (!rows) {
            box(t.str(), rt::ui::Icon::Stop);
            rows.emplace();
        }
        rows_.set(std::move(*rows));
        rearrange(record);
    }
    std::int32_t selected_record() const {
        const EventRow* was = rows_.at(ui_.selection(w_, kList));
        return was ? was->record : 0;
    }
    void rearrange() { rearrange(selected_record()); }
    void rearrange(std::int32_t record) {
        // The same word as « lister --texte » looks for; a blank field shows every event.
        const auto key = search_key(rt::text::to_utf8(trimmed(search_, sizeof search_)));
        rows_.arrange(key ? *key : std::string(), order_ == 1);
        ui_.rows_changed(w_, kList);
        if (record != 0) ui_.set_selection(w_, kList, rows_.row_of(record));
        status(std::to_string(rows_.row_count()) + " \xE9v\xE8nement" +
               (rows_.row_count() > 1 ? "s" : "") + " affich\xE9" +
               (rows_.row_count() > 1 ? "s" : ""));
    }
    // Another program's change is shown before anything is written over it.
    bool reload_if_changed() {
        if (stamp_of(folder_) == stamp_) return false;
        reload();
        status("L'agenda a \xE9t\xE9 chang\xE9 par un autre programme : la liste est \xE0 jour");
        return true;
    }
    void status(const std::string& text) {
        fill(status_, sizeof status_, text);
        ui_.redisplay(w_, kStatus);
    }
    // The result of an operation: its messages in a box, the list read again.
    void after(bool done, const Told& t) {
        if (!t.str().empty()) {
            box(t.str(), done ? rt::ui::Icon::Exclamation : rt::ui::Icon::Stop);
        }
        reload();
    }

    void add() {
        EventValues e;
        e.serial = today_;
        e.code = "u";
        if (!edit_event(e, true, context_)) return;
        Told t;
        // The same event twice is most often a slip, as `ajouter` holds: the user is asked.
        std::int32_t twin = 0;
        std::int32_t n = add_event(with(t), e, false, Twins::Refused, &twin);
        if (twin != 0) {
            const std::string question =
                "Un \xC3\xA9v\xC3\xA8nement identique existe d\xC3\xA9j\xC3\xA0 "
                "(n\xC2\xB0\xC2\xA0" +
                std::to_string(twin) + "). L'ajouter quand m\xC3\xAAme ?";
            if (box(question, rt::ui::Icon::Question, rt::ui::kYes | rt::ui::kNo, rt::ui::kNo) !=
                rt::ui::kYes) {
                reload();
                ui_.set_selection(w_, kList, rows_.row_of(twin));
                status(
                    "Rien n'a \xE9t\xE9 ajout\xE9 : l'\xE9v\xE8nement identique est "
                    "s\xE9lectionn\xE9");
                return;
            }
            n = add_event(with(t), e, false);
        }
        reload();
        if (n != 0) ui_.set_selection(w_, kList, rows_.row_of(n));
        // Its warnings were shown and accepted before it was saved.
        if (n == 0) box(t.str(), rt::ui::Icon::Stop);
        if (n != 0) tell_if_not_undoable(t);
    }

    // A change is done but its undo could not be kept (a full disk, a folder without the right
    // to write): the user is told, as the command line warns, rather than find it out by trying.
    void tell_if_not_undoable(const Told& t) {
        if (!read_undo_image(folder_)) box(t.str(), rt::ui::Icon::Exclamation);
    }

    const EventRow* selected() {
        const EventRow* r = rows_.at(ui_.selection(w_, kList));
        if (!r)
            box("Choisissez d'abord un \xC3\xA9v\xC3\xA8nement dans la liste.",
                rt::ui::Icon::Exclamation);
        return r;
    }

    void modify() {
        if (reload_if_changed()) return;
        const EventRow* r = selected();
        if (!r) return;
        const std::int32_t n = r->record;
        const EventValues shown = r->event;
        EventValues e = shown;
        if (!edit_event(e, false, context_)) return;
        if (reload_if_changed()) {
            box("Un autre programme a chang\xC3\xA9 l'agenda pendant ce temps : rien n'a "
                "\xC3\xA9t\xC3\xA9 "
                "modifi\xC3\xA9. La liste est \xC3\xA0 jour ; recommencez.",
                rt::ui::Icon::Exclamation);
            return;
        }
        Told t;
        const bool done = change_event(with(t), n, whole(e), false, &shown);
        reload();
        ui_.set_selection(w_, kList, rows_.row_of(n));
        if (!done) box(t.str(), rt::ui::Icon::Stop);
        if (done) tell_if_not_undoable(t);
    }

    void remove() {
        if (reload_if_changed()) return;
        const EventRow* r = selected();
        if (!r) return;
        const std::int32_t n = r->record;
        const EventValues shown = r->event;
        const std::string question = "Supprimer l'\xC3\xA9v\xC3\xA8nement \xC2\xAB " +
                                     shown_store_text(r->event.comment) + " \xC2\xBB du " +
                                     format_date(r->event.serial) + " ?";
        if (box(question, rt::ui::Icon::Question, rt::ui::kYes | rt::ui::kNo, rt::ui::kNo) !=
            rt::ui::kYes) {
            return;
        }
        Told t;
        EventValues removed;
        if (delete_event(with(t), n, &removed, &shown)) {
            reload();
            status("Supprim\xE9 : \xAB " + cp(shown_store_text(removed.comment)) +
                   " \xBB (\xAB Annuler le dernier changement \xBB le remet)");
            tell_if_not_undoable(t);
        } else {
            after(false, t);
        }
    }

    // The last change kept, as « annuler » undoes it: one made here or on the command line.
    void undo() {
        Told t;
        std::int32_t n = 0;
        if (!undo_last(with(t), &n)) {
            after(false, t);
            return;
        }
        reload();
        if (n != 0) ui_.set_selection(w_, kList, rows_.row_of(n));
        status(capitalised(cp(t.str())));
    }

    // The folder a file chooser opens in: where the last file was taken or put.
    rt::ui::FileRequest request(rt::ui::FileRequest::Mode mode, std::string title) const {
        rt::ui::FileRequest r;
        r.mode = mode;
        r.title = std::move(title);
        r.folder = exchange_folder_.empty() ? folder_ : exchange_folder_;
        return r;
    }

    // Importer… : the events that can be read are added, the lines refused are named with why,
    // in one report, as « importer --partiel » gives it.
    void import() {
        auto r = request(rt::ui::FileRequest::Mode::Open, "Importer des \xE9v\xE8nements");
        r.filters = {{"Agenda CSV ou iCalendar (*.csv;*.ics)", "*.csv;*.ics"},
                     {"Tous les fichiers (*.*)", "*.*"}};
        const auto file = ui_.choose_file(r);
        if (!file) return;
        exchange_folder_ = file->parent_path();
        Told t;
        const int code = import_events(with(t), *file, {.partial = true});
        reload();
        box(t.str(), code == kSuccess ? rt::ui::Icon::None : rt::ui::Icon::Stop);
    }

    // Exporter… : the format the name's extension gives, .csv first.
    void export_agenda() {
        auto r = request(rt::ui::FileRequest::Mode::Save, "Exporter l'agenda");
        r.filters = {{"Tableur CSV (*.csv)", "*.csv"}, {"iCalendar (*.ics)", "*.ics"}};
        r.name = "agenda.csv";
        const auto file = ui_.choose_file(r);
        if (!file) return;
        exchange_folder_ = file->parent_path();
        Told t;
        const int code = export_events(with(t), *file);
        box(t.str(), code == kSuccess ? rt::ui::Icon::None : rt::ui::Icon::Stop);
    }

    void show_interval() {
        Told t;
        const auto v = read_interval(folder_, t.msg);
        fill(interval_, sizeof interval_,
             v ? cp(interval_words(*v)) : std::string("illisible (voir « V\xE9rifier l'agenda »)"));
        if (w_ != 0) ui_.redisplay(w_, kInterval);
    }

    // Changer… : the interval typed as « intervalle » takes it, with its checks and words.
    void change_interval() {
        WindowLayer& ui = ui_;
        char typed[kIntervalEntryLength];
        fill(typed, sizeof typed, "");
        const auto w =
            ui.create(interval_dialog(), {rt::ui::Variable::edit_text(typed, sizeof typed)});
        auto accept = [&] {
            const auto v = parse_interval(rt::text::to_utf8(trimmed(typed, sizeof typed)));
            if (!v) {
                box("Intervalle : " + v.error, rt::ui::Icon::Exclamation);
                ui.select(w, kIntervalEntry);
                return false;
            }
            Told t;
            if (!set_interval(folder_, *v, t.msg)) {
                box(t.str(), rt::ui::Icon::Stop);
                return false;
            }
            return true;
        };
        run_dialog(ui, w, kIntervalEntry, kIntervalOk, kIntervalCancel, accept, [](int, int) {});
        show_interval();
    }

    // The look back on missed days as the settings hold it: ticked with its days, or unticked
    // with the days a tick would set, those of a first « rattrapage 7 ».
    static constexpr std::int32_t kLookBackDefault = 7;
    void show_look_back() {
        Told t;
        const auto days = read_look_back(folder_, t.msg);
        const bool on = days && look_back_is_on(*days);
        look_back_ = on ? 1 : 0;
        fill(look_back_days_, sizeof look_back_days_,
             std::to_string(on ? *days : kLookBackDefault));
        look_back_typed_ = false;
        if (w_ != 0) {
            ui_.redisplay(w_, kLookBack);
            ui_.redisplay(w_, kLookBackDays);
        }
    }

    // Writes the look back as « rattrapage » does; false after showing why not (the box and
    // the days then show the settings as they stand).
    bool set_look_back_to(std::int32_t days) {
        Told t;
        if (!set_look_back(with(t), days)) {
            box(t.str(), rt::ui::Icon::Stop);
            show_look_back();
            return false;
        }
        show_look_back();
        status(look_back_is_on(days)
                   ? "Les jours manqu\xE9s seront annonc\xE9s, jusqu'\xE0 " + std::to_string(days) +
                         (days == 1 ? " jour" : " jours") + " en arri\xE8re"
                   : std::string("Les jours manqu\xE9s ne seront pas annonc\xE9s"));
        return true;
    }

    // The days typed, read as « rattrapage » reads them; nothing after showing why not. Blank,
    // or 0 with the box ticked, is the default.
    std::optional<std::int32_t> typed_look_back_days() {
        const std::string typed =
            rt::text::to_utf8(trimmed(look_back_days_, sizeof look_back_days_));
        if (typed.empty()) return kLookBackDefault;
        const auto days = parse_look_back(typed);
        if (!days) {
            box("Rattrapage : " + days.error, rt::ui::Icon::Exclamation);
            return std::nullopt;
        }
        return *days;
    }

    void toggle_look_back() {
        look_back_typed_ = false;
        if (!look_back_) {
            set_look_back_to(0);
            return;
        }
        const auto days = typed_look_back_days();
        if (!days) {
            show_look_back();
            ui_.select(w_, kLookBackDays);
            return;
        }
        set_look_back_to(*days == 0 ? kLookBackDefault : *days);
    }

    // The days changed while the box is ticked are the new look back; 0 turns it off. Unticked,
    // they wait for the tick.
    void take_look_back_days() {
        if (!look_back_typed_) return;
        look_back_typed_ = false;
        if (!look_back_) return;
        const auto days = typed_look_back_days();
        if (!days) {
            show_look_back();
            return;
        }
        Told t;
        const auto stored = read_look_back(folder_, t.msg);
        if (stored && *stored == *days) return;
        set_look_back_to(*days);
    }

    const Context& context_;
    std::ostringstream sink_;  // the operations' results, which the list shows instead
    std::filesystem::path folder_;
    std::int32_t today_;
    WindowLayer& ui_;
    rt::ui::WindowId w_ = 0;
    char search_[kSearchLength];
    char status_[kStatusLength];
    std::int32_t order_ = 0;
    std::uint8_t startup_ = 0;
    std::uint8_t look_back_ = 0;
    char look_back_days_[kLookBackLength];
    bool look_back_typed_ = false;  // the days were changed since they were last taken
    char interval_[kIntervalLength];
    std::filesystem::path exchange_folder_;
    EventList rows_;
    Stamp stamp_;
};

}  // namespace

void run_agenda_window(const Context& c) { AgendaWindow(c).run(); }

}  // namespace agenda::window
