#pragma once
// What an import file's bytes are, and the UTF-8 the readers are given for them. Spreadsheets
// write CSV in one of three ways: UTF-8 (with or without its byte-order mark), "Unicode text"
// (UTF-16 with its mark), or, on Windows by default, Windows-1252, which says nothing of itself.
// A file that is not valid UTF-8 from its first byte to its last, and has no mark, is taken for
// the last: a Windows-1252 file with an accent is almost never valid UTF-8 by chance.

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "lines.h"

namespace agenda {

enum class Encoding { Utf8, Utf16, Windows1252 };

// Whether `in`, read from where it stands to its end a piece at a time, is valid UTF-8 (a
// character split by the edge of a piece counts whole). The stream is rewound to its start.
bool stream_is_utf8(std::istream& in);

// A Windows-1252 file read as UTF-8, a piece at a time. It can be rewound to its start, as the
// import reads its file twice.
class Cp1252Decoder : public std::streambuf {
public:
    explicit Cp1252Decoder(std::istream& source) : source_(source) { reset(); }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    void reset();

    std::istream& source_;
    std::string raw_, out_;
};

// An import file as the UTF-8 the readers take. UTF-16 is seen at once by its mark; whether a
// file without a mark is Windows-1252 is asked only of CSV (windows1252_unless_utf8), since an
// iCalendar file is UTF-8 by definition and one that is not is damaged.
class DecodedInput {
public:
    explicit DecodedInput(std::istream& raw);
    DecodedInput(const DecodedInput&) = delete;
    DecodedInput& operator=(const DecodedInput&) = delete;

    std::istream& stream() { return *stream_; }
    Encoding encoding() const { return encoding_; }
    // Where a UTF-16 file is damaged (French), once read that far; empty otherwise.
    std::string fault() const { return utf16_ ? utf16_->fault() : std::string(); }

    // Reads the whole file once: when it has no byte-order mark and is not valid UTF-8, it is
    // read from now on as Windows-1252. The stream is left at its start.
    void windows1252_unless_utf8();

private:
    std::istream& raw_;
    std::istream* stream_;
    Encoding encoding_ = Encoding::Utf8;
    std::unique_ptr<Utf16Decoder> utf16_;
    std::unique_ptr<Cp1252Decoder> cp1252_;
    std::unique_ptr<std::istream> decoded_;
};

}  // namespace agenda
