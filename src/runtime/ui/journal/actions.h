#pragma once
// The scripted answers of the journal backend, one a line, each consumed by the next window or
// message box that waits for the user. The file comes from outside: lines are cut, counted and
// checked, and nothing in it can make the reader crash, allocate without bound or loop.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace rt::ui::journal {

struct Action {
    enum class Kind {
        Button,       // a caption as shown, without "&": the button with that caption is pressed
        Click,        // clic: left click on the window
        RightClick,   // clic-droit
        DoubleClick,  // double-clic: a click, then a double click
        ShiftClick,   // maj-clic: left click with Shift held down
        Key,          // touche F1..F12, touche haut, bas, ... (key_code_of)
        Enter,        // entree
        Escape,       // echap
        Tab,          // tab
        Close,        // fermer: the window's close box
        Wait,         // attendre N: N seconds pass
        Row,          // ligne N: clicks row N (from 1) of a list
        RowDouble,    // double-clic ligne N: the same, then a double click on it
        Type,         // saisir TEXTE: an entry's text becomes TEXTE
        Tick,         // cocher LIBELLE: ticks the check box of that caption
        Untick,       // decocher LIBELLE
        Choose,       // choisir TEXTE: a combo's choice
        File,         // fichier CHEMIN: a file chooser's answer
        Invalid,      // anything else; reported and skipped
    };
    Kind kind = Kind::Invalid;
    std::string text;       // Button, Tick, Untick: the caption; Type, Choose: the text
                            // (Windows-1252); File: the path (UTF-8); Invalid: why
    int key_code = 0;       // Key: the virtual-key code
    long long seconds = 0;  // Wait
    int row = 0;            // Row, RowDouble: from 1
    std::string line;       // the line as read (UTF-8), for the journal
};

inline constexpr std::size_t kMaxLineLength = 256;
inline constexpr std::size_t kMaxActions = 100'000;
inline constexpr long long kMaxWaitSeconds = 7LL * 24 * 3600;
// What a script of kMaxActions answers of the longest kind takes, end of line included: past
// it, or past kMaxScriptLines lines of any kind, the rest of the file is left unread.
inline constexpr std::size_t kMaxScriptBytes = kMaxActions * (kMaxLineLength + 1);
inline constexpr std::size_t kMaxScriptLines = 10 * kMaxActions;

// One line, without its end of line; surrounding blanks do not matter.
Action parse_action(std::string_view line);

// How much of a script was read, and whether a bound left some of it unread.
struct ScriptReport {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    bool cut = false;
};

// Reads at most kMaxActions actions, kMaxScriptLines lines and kMaxScriptBytes bytes; a line
// longer than kMaxLineLength becomes an Invalid action without being held in memory whole.
// Blank lines and lines starting with "#" are skipped; a UTF-8 byte order mark at the very
// start is dropped. At a bound the line under way is dropped and the rest is left unread.
std::vector<Action> read_actions(std::istream& in, ScriptReport* report = nullptr);
// Nothing when the file cannot be read.
std::vector<Action> read_actions_file(const std::filesystem::path& file,
                                      ScriptReport* report = nullptr);
std::vector<Action> parse_actions(const std::vector<std::string>& lines);

// The name of a key for `touche`: "F10" -> 121, "bas" -> the Down arrow; 0 when unknown.
int key_code_of(std::string_view name);

class ActionQueue {
public:
    ActionQueue() = default;
    explicit ActionQueue(std::vector<Action> actions) : actions_(actions.begin(), actions.end()) {}
    bool empty() const noexcept { return actions_.empty(); }
    std::size_t size() const noexcept { return actions_.size(); }
    Action take();
    void push_back(Action a) { actions_.push_back(std::move(a)); }

private:
    std::deque<Action> actions_;
};

}  // namespace rt::ui::journal
