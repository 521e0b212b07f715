#pragma once
// The window layer: builds windows from definitions, runs their event loops, redisplays bound
// variables, and shows message boxes and the halt box. One backend per platform, chosen at
// start-up.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/window_def.h"

namespace rt::ui {

// Event codes.
enum Event : int {
    kNoEvent = 0,
    kAccepted = 1,      // a button pressed; a check box toggled; Enter or a double click on a
                        // list's row (the key code says which: kKeyEnter, kLeftDoubleClick)
    kNewSelection = 5,  // the user moved a list's selection or changed a combo's choice
    kChanged = 6,       // the user changed the text of an editable entry (its variable holds it)
    kAlertKey = 15,
    kRejected = 26,
    kSelected = 257,  // a control has just taken the focus (Tab, a click, select())
    kCloseWindow = 513,
    kCloseDown = 514,
    kOpenWindow = 515,
    kGainFocus = 518,
    kTimer = 523,
};

// Key codes of the mouse; modifiers add to them. Keyboard keys use their virtual-key codes.
enum KeyCode : int {
    kLeftClick = 1,
    kRightClick = 2,
    kCentreClick = 3,
    kLeftDoubleClick = 5,
    kRightDoubleClick = 6,
    kCentreDoubleClick = 7,
    kShift = 256,
    kCtrl = 512,
    kAlt = 1024,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,  // on a focused list: AlertKey for the list (the program's "delete")
    kKeyF1 = 112,
    kKeyF10 = 121,
    kKeyF12 = 123,
};

// A short English name of an event code ("Timer", "CloseWindow", ...), for journals and messages.
std::string event_name(int event);

// A display variable: where a bound control reads its value. Texts are Windows-1252. A
// writable one also takes what the user enters: an editable entry's text (blank-filled to its
// length), a combo's chosen index, a check box's 0 or 1.
struct Variable {
    enum class Type : std::uint8_t { Text, Long, Byte } type = Type::Text;
    const void* address = nullptr;
    std::size_t size = 0;  // Text: length in bytes
    bool writable = false;
    static Variable text(const char* p, std::size_t n) { return {Type::Text, p, n}; }
    static Variable long_(const std::int32_t* p) { return {Type::Long, p, 4}; }
    static Variable byte(const std::uint8_t* p) { return {Type::Byte, p, 1}; }
    static Variable edit_text(char* p, std::size_t n) { return {Type::Text, p, n, true}; }
    static Variable edit_long(std::int32_t* p) { return {Type::Long, p, 4, true}; }
    static Variable edit_byte(std::uint8_t* p) { return {Type::Byte, p, 1, true}; }
};

// The rows of a List, supplied by the program and read lazily: a screen asks only for the
// cells it shows, so a list of many thousand rows costs nothing until they are seen.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual std::size_t row_count() const = 0;
    // Windows-1252; `row` < row_count(), `column` < the list's number of columns.
    virtual std::string cell(std::size_t row, std::size_t column) const = 0;
};

// What a file chooser asks. Texts are Windows-1252; paths are the platform's.
struct FileFilter {
    std::string label;    // "Agenda CSV (*.csv)"
    std::string pattern;  // "*.csv", several separated by ";"
};
struct FileRequest {
    enum class Mode : std::uint8_t { Open, Save } mode = Mode::Open;
    std::string title;
    std::vector<FileFilter> filters;  // the first is chosen at first
    std::filesystem::path folder;     // empty: the current folder
    std::string name;                 // the name proposed (Save), Windows-1252
};

// Formats a number under a picture ("N2B", "T4", "d06" ...). Installed by the program at
// start-up, so that the window layer shows values exactly as the program formats them.
using PictureFormatter = std::function<std::string(std::int32_t value, std::string_view picture)>;

// Message-box buttons, by value, in the order they are shown.
enum Button : int {
    kOk = 1,
    kYes = 2,
    kNo = 4,
    kAbort = 8,
    kRetry = 16,
    kIgnore = 32,
    kCancel = 64,
    kHelp = 128,
};
enum class Icon : std::uint8_t { None, Question, Exclamation, Stop };
// Message-box styles: modal to the program's window, or to the whole system.
enum MessageStyle : int { kModalApplication = 0, kModalSystem = 1 };

// The captions of the standard buttons until the program sets its own.
std::vector<std::string> default_button_captions();

using WindowId = int;

class WindowLayer {
public:
    virtual ~WindowLayer() = default;

    // Once per process; a second call does nothing.
    virtual void init() = 0;
    virtual void set_picture_formatter(PictureFormatter f) = 0;
    // Captions of the standard buttons, in the order OK, Yes, No, Abort, Retry, Ignore, Cancel,
    // Help.
    virtual void set_button_captions(std::vector<std::string> captions) = 0;

    virtual WindowId create(const WindowDef& def, std::vector<Variable> variables) = 0;
    virtual void open(WindowId w) = 0;
    virtual void close(WindowId w) = 0;
    virtual void release(WindowId w) = 0;

    // Applies the default handling of the previous event, then waits for the next one.
    // Returns false once the window has closed (the loop is over).
    virtual bool next_event(WindowId w) = 0;
    virtual int event() const = 0;
    virtual int control() const = 0;
    virtual int key_code() const = 0;
    virtual void set_key_code(int code) = 0;

    virtual void select(WindowId w, int control) = 0;
    virtual void redisplay(WindowId w, int control = 0) = 0;  // 0 = all controls
    virtual void post(WindowId w, int event) = 0;
    virtual void beep() = 0;

    virtual void set_caption(WindowId w, std::string_view caption) = 0;
    virtual void set_timer(WindowId w, int hundredths) = 0;
    virtual void add_alert_key(WindowId w, int key_code) = 0;

    // The control that has the focus (0 = none, or no such window). For tests and journals.
    virtual int focus(WindowId /*w*/) const { return 0; }

    // Lists. `rows` stays the program's and must outlive the window (or the next set_rows);
    // null = no rows. Rows are numbered from 0; -1 = no selection. The program's own changes
    // raise no event; the user's give NewSelection (see Event).
    virtual void set_rows(WindowId /*w*/, int /*list*/, const RowSource* /*rows*/) {}
    // The rows have changed (added, removed, rewritten): the list reads them again and keeps
    // its selection within them.
    virtual void rows_changed(WindowId /*w*/, int /*list*/) {}
    virtual void set_selection(WindowId /*w*/, int /*list*/, int /*row*/) {}
    virtual int selection(WindowId /*w*/, int /*list*/) const { return -1; }
    // How many more characters an editable entry takes (0 for any other control).
    virtual int remaining(WindowId /*w*/, int /*entry*/) const { return 0; }

    // Modal file chooser: the path chosen, or nothing when the user gave up.
    virtual std::optional<std::filesystem::path> choose_file(const FileRequest& /*request*/) {
        return std::nullopt;
    }

    // Modal message box; returns the value of the button pressed. Escape and the close box act
    // as Cancel only when Cancel is shown. `buttons` 0 shows OK alone.
    virtual int message_box(std::string_view text, std::string_view caption, Icon icon, int buttons,
                            int default_button, int style) = 0;

    // Shows `message` in a box captioned "Halt" with the stop icon and OK, then ends the process
    // with exit code 0 (through the exit hook below).
    // Output is flushed first; the halt starts no program (see runtime/platform_runtime.h).
    [[noreturn]] void halt(std::string_view message);

    // Tests replace how the process ends (for instance with an exception).
    using ExitHook = std::function<void(int code)>;
    void set_exit_hook(ExitHook hook) { exit_hook_ = std::move(hook); }

protected:
    virtual void show_halt_box(std::string_view message) = 0;

private:
    ExitHook exit_hook_;
};

}  // namespace rt::ui
