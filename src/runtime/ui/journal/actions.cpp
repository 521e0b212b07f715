/*
 * Turns a script of user answers into Action values. read_actions cuts a stream into lines under
 * bounds on bytes, lines and actions, while parse_actions takes lines already split; both skip
 * blank and "#" lines and pass the others, unless too long, to parse_action. That function tries
 * the verbs in turn and takes what matches none of them as a button caption. A malformed answer
 * becomes an Invalid action in its place in the sequence, so reading goes on. ActionQueue then
 * hands the actions out in order.
 */
#include "runtime/ui/journal/actions.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>

#include "runtime/text/cp1252.h"
#include "runtime/text/utf8.h"
#include "runtime/ui/window_layer.h"

namespace rt::ui::journal {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strips '\r' too, so that lines ending in CR LF parse like those ending in LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

Action invalid(std::string_view line, std::string why) {
    Action a;
    a.kind = Action::Kind::Invalid;
    a.text = std::move(why);
    a.line = std::string(line);
    return a;
}

}  // namespace

int key_code_of(std::string_view name) {
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        auto r = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        // The end-pointer test refuses trailing characters, as in "F1x". "F10" gives kKeyF1 + 9,
        // while "F13" falls through to the names and ends as 0.
        if (r.ec == std::errc{} && r.ptr == name.data() + name.size() && n >= 1 && n <= 12) {
            return kKeyF1 + n - 1;
        }
    }
    struct Named {
        std::string_view name;
        int code;
    };
    static constexpr Named kNames[] = {
        {"haut", kKeyUp},      {"bas", kKeyDown},         {"gauche", kKeyLeft},
        {"droite", kKeyRight}, {"page-haut", kKeyPageUp}, {"page-bas", kKeyPageDown},
        {"debut", kKeyHome},   {"fin", kKeyEnd},          {"suppr", kKeyDelete},
        {"espace", kKeySpace}, {"retour", kKeyBackspace},
    };
    for (const Named& k : kNames) {
        if (name == k.name) return k.code;
    }
    return 0;
}

Action parse_action(std::string_view raw) {
    std::string_view line = trim(raw);
    Action a;
    a.line = std::string(line);
    struct Word {
        std::string_view word;
        Action::Kind kind;
    };
    static constexpr Word kWords[] = {
        {"clic", Action::Kind::Click},
        {"clic-droit", Action::Kind::RightClick},
        {"double-clic", Action::Kind::DoubleClick},
        {"maj-clic", Action::Kind::ShiftClick},
        {"entree", Action::Kind::Enter},
        {"echap", Action::Kind::Escape},
        {"tab", Action::Kind::Tab},
        {"fermer", Action::Kind::Close},
    };
    for (const Word& w : kWords) {
        // The whole line must match, so "double-clic ligne 3" passes on to the row test below.
        if (line == w.word) {
            a.kind = w.kind;
            return a;
        }
    }
    // The line is already trimmed, so a bare "touche" has no blank after it and ends up as a
    // button caption.
    if (line.starts_with("touche ")) {
        std::string_view name = trim(line.substr(7));
        int code = key_code_of(name);
        if (code == 0) return invalid(line, "unknown key");
        a.kind = Action::Kind::Key;
        a.key_code = code;
        return a;
    }
    // The rest of a line after its verb, as typed: "saisir" alone empties an entry.
    auto after = [&](std::string_view verb) -> std::optional<std::string_view> {
        // An empty view means the verb stood alone, and nothing means another verb; callers rely
        // on the difference.
        if (line == verb) return std::string_view{};
        // The blank required after the verb keeps "lignes 3" from being taken for "ligne".
        if (line.size() > verb.size() && line.starts_with(verb) && line[verb.size()] == ' ') {
            return trim(line.substr(verb.size() + 1));
        }
        return std::nullopt;
    };
    auto cp1252 = [](std::string_view t) {
        auto converted = text::from_utf8(t);
        // Text that does not convert is kept byte for byte and not refused.
        return converted ? *converted : std::string(t);
    };
    for (bool twice : {false, true}) {
        auto n = after(twice ? "double-clic ligne" : "ligne");
        if (!n) continue;
        int row = 0;
        auto r = std::from_chars(n->data(), n->data() + n->size(), row);
        // A number too large for int is refused through r.ec, and "3x" through the pointer, which
        // stops before the x.
        if (n->empty() || r.ec != std::errc{} || r.ptr != n->data() + n->size() || row < 1) {
            return invalid(line, "not a row number");
        }
        a.kind = twice ? Action::Kind::RowDouble : Action::Kind::Row;
        a.row = row;
        return a;
    }
    if (auto t = after("saisir")) {
        a.kind = Action::Kind::Type;
        a.text = cp1252(*t);
        return a;
    }
    struct Named {
        std::string_view verb;
        Action::Kind kind;
    };
    static constexpr Named kWithText[] = {
        {"cocher", Action::Kind::Tick},
        {"decocher", Action::Kind::Untick},
        {"choisir", Action::Kind::Choose},
    };
    for (const Named& v : kWithText) {
        auto t = after(v.verb);
        if (!t) continue;
        if (t->empty()) return invalid(line, "nothing named");
        a.kind = v.kind;
        a.text = cp1252(*t);
        return a;
    }
    if (auto t = after("fichier")) {
        if (t->empty()) return invalid(line, "no path");
        // The path stays in UTF-8, with no fallback to other bytes as for typed text, so it is
        // checked here.
        if (!text::utf8::valid(*t)) return invalid(line, "not UTF-8");
        a.kind = Action::Kind::File;
        a.text = std::string(*t);
        return a;
    }
    if (line.starts_with("attendre ")) {
        std::string_view n = trim(line.substr(9));
        long long seconds = 0;
        auto r = std::from_chars(n.data(), n.data() + n.size(), seconds);
        // r.ec is left out on purpose of this test: an overflowing number still has all its digits
        // consumed and is handled next. Text without digits leaves the pointer at the start and
        // fails here.
        if (n.empty() || r.ptr != n.data() + n.size() || n.front() == '-') {
            return invalid(line, "not a number of seconds");
        }
        // On overflow from_chars leaves `seconds` at 0, which would turn a huge wait into none;
        // the longest allowed wait is used instead.
        if (r.ec == std::errc::result_out_of_range) seconds = kMaxWaitSeconds;
        a.kind = Action::Kind::Wait;
        a.seconds = seconds > kMaxWaitSeconds ? kMaxWaitSeconds : seconds;
        return a;
    }
    if (line.empty()) return invalid(line, "empty");
    // A button caption, written in UTF-8 in the file; a line that is not UTF-8 is taken as
    // Windows-1252 bytes as they stand.
    auto caption = text::from_utf8(line);
    a.kind = Action::Kind::Button;
    a.text = caption ? *caption : std::string(line);
    return a;
}

std::vector<Action> read_actions(std::istream& in, ScriptReport* report) {
    std::vector<Action> out;
    ScriptReport r;
    std::string line;
    bool too_long = false;
    bool at_start = true;  // a byte order mark may come first, and only there
    auto finish = [&]() {
        std::string_view t = trim(line);
        if (too_long) {
            // Only the first 40 bytes are kept, enough to recognise the line in a report.
            out.push_back(invalid(t.substr(0, 40), "line too long"));
        } else if (!t.empty() && t.front() != '#') {
            out.push_back(parse_action(t));
        }
        line.clear();
        too_long = false;
        // Skipped lines count too, so a file of nothing but comments still reaches
        // kMaxScriptLines.
        ++r.lines;
    };
    auto take = [&](char c) {
        // Matches the mark a byte at a time: the first mismatch ends the test and leaves the bytes
        // gathered so far as text, while a full match empties the line.
        if (at_start && r.lines == 0 && line.size() < kUtf8Bom.size()) {
            line += c;
            if (line.size() == kUtf8Bom.size() || line.back() != kUtf8Bom[line.size() - 1]) {
                at_start = false;
                if (line == kUtf8Bom) line.clear();
            }
        } else if (line.size() < kMaxLineLength) {
            line += c;
        } else {
            // Further bytes are dropped and only the flag remembers them, so `line` never grows
            // past kMaxLineLength.
            too_long = true;
        }
    };
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) {
        if (report != nullptr) *report = r;
        return out;
    }
    // Every byte counts towards the bound, answer or not, so that no file, however large and
    // whatever it holds, is read much further than a full script would be.
    char chunk[65536];
    bool at_end = false;
    while (!at_end && out.size() < kMaxActions && r.lines < kMaxScriptLines &&
           r.bytes < kMaxScriptBytes) {
        // Asking for no more than what remains keeps r.bytes from passing kMaxScriptBytes.
        const std::size_t want = std::min(sizeof chunk, kMaxScriptBytes - r.bytes);
        const auto got =
            static_cast<std::size_t>(buf->sgetn(chunk, static_cast<std::streamsize>(want)));
        if (got == 0) {
            at_end = true;
            break;
        }
        std::size_t i = 0;
        for (; i < got; ++i) {
            // Tested before each byte, so reading stops right after the newline that completed the
            // last allowed line or action.
            if (out.size() >= kMaxActions || r.lines >= kMaxScriptLines) break;
            if (chunk[i] == '\n') {
                finish();
            } else {
                take(chunk[i]);
            }
        }
        // Counts the bytes consumed, not those fetched; the rest of the chunk is given back below.
        r.bytes += i;
        if (i < got) {
            // Bytes read past a bound go back, so that the stream stands where the script ended.
            buf->pubseekoff(static_cast<std::streamoff>(i) - static_cast<std::streamoff>(got),
                            std::ios::cur, std::ios::in);
            break;
        }
    }
    // at_end is set only by a read that returned nothing. A script that exactly fills a bound
    // leaves through the loop condition, and peeking at the next byte then tells whether anything
    // was left.
    if (at_end) {
        // A last line without a newline is still an answer.
        if (!line.empty() || too_long) finish();
    } else {
        // Cut at a bound: the line under way is dropped rather than read in part.
        r.cut = buf->sgetc() != std::char_traits<char>::eof() || !line.empty() || too_long;
    }
    if (report != nullptr) *report = r;
    return out;
}

std::vector<Action> read_actions_file(const std::filesystem::path& file, ScriptReport* report) {
    // Binary mode avoids end-of-line translation, which could upset the byte count and the seek
    // back in read_actions.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (report != nullptr) *report = {};
        return {};
    }
    return read_actions(in, report);
}

std::vector<Action> parse_actions(const std::vector<std::string>& lines) {
    std::vector<Action> out;
    for (const auto& l : lines) {
        if (out.size() >= kMaxActions) break;
        std::string_view t = l;
        // Comparing addresses singles out the first line, the only one where a mark is dropped.
        if (&l == &lines.front() && t.starts_with(kUtf8Bom)) t.remove_prefix(kUtf8Bom.size());
        t = trim(t);
        // Measured after trimming, whereas read_actions counts surrounding blanks towards the
        // length.
        if (t.size() > kMaxLineLength) {
            out.push_back(invalid(t.substr(0, 40), "line too long"));
        } else if (!t.empty() && t.front() != '#') {
            out.push_back(parse_action(t));
        }
    }
    return out;
}

// Call only when empty() is false, since front() on an empty deque is undefined. The action is
// moved out before its slot is removed.
Action ActionQueue::take() {
    Action a = std::move(actions_.front());
    actions_.pop_front();
    return a;
}

}  // namespace rt::ui::journal
