#pragma once
// Splitting a text file into lines and telling a text line from garbage, for both readers.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/utf8.h"

namespace agenda {

struct ReadResult;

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
    // The first bytes of the file, after start() (and before next()).
    std::string_view head() const { return std::string_view(buffer_).substr(begin_); }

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
// mark (UTF-32, or UTF-16 not yet converted); "" otherwise.
std::string encoding_fault(std::string_view content);

// Whether the file begins with a UTF-16 byte-order mark (little or big endian), as a spreadsheet's
// "Unicode text" does.
bool is_utf16(std::string_view content) noexcept;

// The UTF-16 file `source` (with its mark) read as UTF-8, a piece at a time, the UTF-8 mark in
// place of its own (so that readers drop it alike). At damage (an odd length, a lone surrogate)
// it ends, and fault() says where.
class Utf16Decoder : public std::streambuf {
public:
    explicit Utf16Decoder(std::istream& source) : source_(source) { reset(); }
    const std::string& fault() const { return fault_; }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    void reset();
    void damaged(std::uint64_t at);

    std::istream& source_;
    bool little_ = true, started_ = false, done_ = false;
    std::uint64_t consumed_ = 0;  // bytes of the source decoded so far
    std::string raw_, out_, fault_;
};

// Why a line cannot be text ("", when it can): too long, binary bytes. Tells nothing of its UTF-8,
// which a folded iCalendar line may split in two.
std::string length_or_binary_fault(const TextLine& line);

// Why a CSV line cannot be text ("", when it can): too long, binary bytes, not UTF-8.
std::string line_fault(const TextLine& line);

}  // namespace agenda
