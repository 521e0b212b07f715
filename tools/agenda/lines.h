#pragma once
// Splitting a text file into lines and telling a text line from garbage, for both readers.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace agenda {

struct ReadResult;

// Length of the valid UTF-8 sequence at s[i] (1 for ASCII), 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) noexcept;
bool is_valid_utf8(std::string_view s) noexcept;

struct TextLine {
    int number;              // 1-based
    std::string_view text;   // without its line end; for a line too long, only its first bytes
    std::size_t length = 0;  // the whole line's length, line end left out
};

// The lines of a stream, one at a time, in bounded memory: a line longer than kMaxLineBytes is
// given cut after kMaxLineBytes + 1 bytes (its `length` says how long it was), the rest of it
// read past without being kept. Lines end with LF or CRLF; a last line without an end counts.
// A byte-order mark of UTF-8 at the very start is dropped; one of UTF-16 or UTF-32 ends the
// reading with a problem (see start()).
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}
    // Looks at the first bytes: false, with the problem recorded and the reading stopped, when
    // the file is in another encoding that says so.
    bool start(ReadResult& result);
    // The next line, valid until the next call; false at the end or when reading fails.
    bool next(TextLine& line);
    bool failed() const { return failed_; }  // the stream failed before its end

private:
    bool fill();  // more bytes in the buffer; false at the end

    std::istream& in_;
    std::string buffer_;
    std::size_t begin_ = 0;  // where the unread bytes begin in buffer_
    std::string line_;       // the line given last, when it had to be gathered
    int number_ = 0;
    bool eof_ = false, failed_ = false;
};

// Why the whole file is in an encoding other than UTF-8 that announces itself by its byte-order
// mark (UTF-16, UTF-32); "" otherwise.
std::string encoding_fault(std::string_view content);

// Why a line cannot be text ("", when it can): too long, binary bytes. Tells nothing of its UTF-8,
// which a folded iCalendar line may split in two.
std::string length_or_binary_fault(const TextLine& line);

// Why a CSV line cannot be text ("", when it can): too long, binary bytes, not UTF-8.
std::string line_fault(const TextLine& line);

}  // namespace agenda
