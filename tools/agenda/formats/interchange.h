#pragma once
// What the CSV and iCalendar readers and writers exchange with the commands: events with UTF-8
// texts, and problems tied to a line of the file (or a record of the agenda).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace agenda {

// Limits that keep a hostile file from costing more than a real agenda ever could.
// An import file has no size limit: it is read as a stream, a line at a time.
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::size_t kMaxProblems = 100;  // then reading stops

struct Problem {
    int line = 0;  // 1-based line of the file, or record number for an export; 0 for the file
    std::string message;  // French, UTF-8
};

struct ReadEvent {
    int line = 0;             // where it stands in the file
    std::int32_t serial = 0;  // day serial
    std::string code;         // UTF-8, as read
    std::string text;         // UTF-8, as read
    // What another calendar program gave that the agenda has no field for: the time of day of
    // the start (hour * 60 + minute; -1 for a day), and the rest, in words ("son lieu « Salle
    // des fêtes »"). The import keeps the time in the text when it fits, and tells the rest.
    int minutes = -1;
    std::vector<std::string> dropped;
    // Days of notice given beside the code (the CSV's fourth column, an alarm whole days ahead),
    // which replace any the code has; -1 when none is given.
    int advance = -1;
};

struct ReadResult {
    // Each event read goes to `on_event` when it is set (nothing of it is then kept here), else
    // into `events`.
    std::function<void(ReadEvent&&)> on_event;
    std::vector<ReadEvent> events;
    std::vector<Problem> problems;   // each one keeps the import from being done as asked
    std::vector<Problem> notes;      // left out on purpose, said so (a cancelled event ...)
    std::size_t notes_left_out = 0;  // past kMaxProblems notes, only counted
    // Events refused (an iCalendar event may have several problems, or one on a line of its own
    // that leaves it out whole): what the report counts, rather than lines.
    std::size_t refused_events = 0;
    bool stopped = false;  // too many problems: the rest of the file was not read
};

// How the reminder treats a code, decided by its own rules (see recurrence.h).
enum class Recurrence { Once, Yearly, Weekly, Monthly, Never };

struct ExportEvent {
    std::int32_t record = 0;
    std::int32_t serial = 0;
    std::string code;  // UTF-8, trailing blanks dropped
    std::string text;  // UTF-8, trailing blanks dropped
    Recurrence recurrence = Recurrence::Never;
    bool important = false;
    int advance = 0;  // days of notice the code gives
};

inline void add_event(ReadResult& r, ReadEvent&& e) {
    if (r.on_event) {
        r.on_event(std::move(e));
    } else {
        r.events.push_back(std::move(e));
    }
}

// Adds a problem; false once there are too many, when the reader should stop.
inline bool add_problem(ReadResult& r, int line, std::string message) {
    if (r.problems.size() >= kMaxProblems) {
        r.stopped = true;
        return false;
    }
    r.problems.push_back({line, std::move(message)});
    return true;
}

// Adds a note; past kMaxProblems of them the rest are dropped, since they change nothing.
inline void add_note(ReadResult& r, int line, std::string message) {
    if (r.notes.size() < kMaxProblems) {
        r.notes.push_back({line, std::move(message)});
    } else {
        ++r.notes_left_out;
    }
}

inline std::string_view strip_utf8_bom(std::string_view s) {
    if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    return s;
}

}  // namespace agenda
