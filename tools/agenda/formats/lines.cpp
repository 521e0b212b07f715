/*
 * Turns a byte stream into numbered lines and explains in French why a file or a line cannot be
 * read as text. LineReader pulls pieces into a buffer and cuts lines out of it; start() must come
 * before the first next(), since it checks and skips the byte-order mark. Utf16Decoder is a stream
 * buffer that converts on demand, so an istream built on it can feed the same reader. The fault
 * functions return an empty string when they find nothing wrong.
 */
#include "lines.h"

#include <algorithm>
#include <cstdint>

#include "interchange.h"
#include "runtime/text/utf16.h"

namespace agenda {

bool LineReader::fill() {
    if (eof_) return false;
    constexpr std::size_t kChunk = 64 * 1024;
    // Drops the bytes already read so the buffer does not grow with the file. This moves the rest,
    // so no view into buffer_ survives a call.
    if (begin_ > 0) {
        buffer_.erase(0, begin_);
        begin_ = 0;
    }
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    in_.read(buffer_.data() + had, static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<std::size_t>(in_.gcount());
    buffer_.resize(had + got);
    // Only bad() counts as a failure; a short read at the end of the file also puts the stream in
    // a failed state, but is the normal end.
    if (in_.bad()) failed_ = true;
    if (!in_) eof_ = true;
    return got > 0;
}

bool LineReader::start(ReadResult& result) {
    // The UTF-32 marks are four bytes long; a shorter file leaves the loop when fill() finds no
    // more.
    while (buffer_.size() < 4 && fill()) {
    }
    if (std::string fault = encoding_fault(buffer_); !fault.empty()) {
        add_problem(result, 0, fault);
        result.stopped = true;
        return false;
    }
    if (std::string_view(buffer_).starts_with("\xEF\xBB\xBF")) begin_ = 3;
    return true;
}

bool LineReader::next(TextLine& line) {
    // The line is kept while it is short enough to be read; past that only its length counts.
    constexpr std::size_t kKeep = kMaxLineBytes + 1;
    line_.clear();
    std::size_t length = 0;  // its bytes, the LF left out
    char last = 0;
    bool ended = false;
    while (!ended) {
        // Refills only once the buffer is used up; the part before it is already in line_, so a
        // line may span several pieces.
        if (begin_ == buffer_.size() && !fill()) break;
        const std::string_view rest = std::string_view(buffer_).substr(begin_);
        const std::size_t end = rest.find('\n');
        const std::string_view part = rest.substr(0, end);
        if (line_.size() < kKeep) line_.append(part.substr(0, kKeep - line_.size()));
        length += part.size();
        // Remembered apart from line_, which may have been cut before the line's last byte.
        if (!part.empty()) last = part.back();
        begin_ += part.size();
        if (end != std::string_view::npos) {
            ++begin_;
            ended = true;
        }
    }
    // Nothing after the final LF is no line: "a\n" gives one line, and so does "a".
    if (!ended && length == 0) return false;
    if (last == '\r') {
        --length;
        // Removes the CR only if it was kept. With 4096 bytes and a CR, line_ holds 4097 and
        // shrinks to 4096; with 5000 and a CR, it was cut at 4097 and has no CR to lose.
        if (line_.size() > length) line_.resize(length);
    }
    line = {++number_, line_, length};
    return true;
}

bool is_utf16(std::string_view content) noexcept {
    // The little-endian UTF-32 mark begins with the UTF-16 one, so it is ruled out first. The
    // explicit length keeps the zero bytes in the view.
    const bool utf32le = content.starts_with(std::string_view("\xFF\xFE\0\0", 4));
    return !utf32le && (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"));
}

std::string encoding_fault(std::string_view content) {
    if (content.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        content.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return "le fichier est en UTF-32 ; enregistrez-le en UTF-8 (ou en UTF-16)";
    }
    if (is_utf16(content)) return "le fichier est en UTF-16 ; enregistrez-le en UTF-8";
    return {};
}

void Utf16Decoder::reset() {
    // Reading to the end leaves the source's fail bit set, and seekg would then do nothing.
    source_.clear();
    source_.seekg(0);
    started_ = done_ = false;
    consumed_ = 0;
    raw_.clear();
    out_.clear();
    fault_.clear();
    setg(nullptr, nullptr, nullptr);
}

void Utf16Decoder::damaged(std::uint64_t at) {
    fault_ = "le fichier UTF-16 est abîmé à l'octet " + std::to_string(at + 1) +
             " ; enregistrez-le à nouveau, en UTF-8 de préférence";
    done_ = true;
}

Utf16Decoder::int_type Utf16Decoder::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    out_.clear();
    // Repeats until there is output, because a piece may hold only part of a character.
    while (out_.empty() && !done_) {
        constexpr std::size_t kChunk = 64 * 1024;
        const std::size_t had = raw_.size();
        raw_.resize(had + kChunk);
        source_.read(raw_.data() + had, static_cast<std::streamsize>(kChunk));
        raw_.resize(had + static_cast<std::size_t>(std::max<std::streamsize>(source_.gcount(), 0)));
        const bool end = !source_;
        std::size_t i = 0;
        if (!started_) {
            if (raw_.size() < 2 && !end) continue;
            little_ = std::string_view(raw_).starts_with("\xFF\xFE");
            out_ = "\xEF\xBB\xBF";
            i = 2;
            started_ = true;
        }
        while (i < raw_.size() && !done_) {
            char32_t cp = 0;
            const auto r = rt::text::utf16::decode(raw_, i, little_, cp);
            if (r == rt::text::utf16::Decoded::Damaged) {
                damaged(consumed_ + i);
            } else if (r == rt::text::utf16::Decoded::Cut) {
                // The rest comes with the next piece; an odd length is found at the end.
                if (end && raw_.size() - i > 1) damaged(consumed_ + i);
                break;
            } else {
                rt::text::utf8::append(out_, cp);
            }
        }
        if (done_) {
            out_.clear();  // a damaged file gives nothing past what was read before
            break;
        }
        // Keeps an undecoded tail for the next piece. consumed_ grows by what is erased, so
        // consumed_ + i is always an offset from the start of the source.
        raw_.erase(0, i);
        consumed_ += i;
        if (end) {
            if (!raw_.empty()) damaged(consumed_);  // an odd length
            if (!done_) done_ = true;
            if (!fault_.empty()) out_.clear();
        }
    }
    if (out_.empty()) return traits_type::eof();
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return traits_type::to_int_type(*gptr());
}

// Only a rewind to the start is supported; any other request, a position query included, returns
// -1.
Utf16Decoder::pos_type Utf16Decoder::seekoff(off_type off, std::ios_base::seekdir dir,
                                             std::ios_base::openmode which) {
    if (off == 0 && dir == std::ios_base::beg) return seekpos(0, which);
    return pos_type(off_type(-1));
}

Utf16Decoder::pos_type Utf16Decoder::seekpos(pos_type pos, std::ios_base::openmode) {
    if (pos != pos_type(0)) return pos_type(off_type(-1));
    reset();
    return pos_type(0);
}

std::string length_or_binary_fault(const TextLine& line) {
    // Tests the full length, since the text of an overlong line has been cut.
    if (line.length > kMaxLineBytes) {
        return "la ligne a " + std::to_string(line.length) + " octets, plus que les " +
               std::to_string(kMaxLineBytes) + " admis";
    }
    for (char ch : line.text) {
        // Without the cast, bytes from 0x80 up could be negative and pass for control characters.
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return "la ligne contient des octets binaires (ce n'est pas du texte)";
        }
    }
    return {};
}

std::string line_fault(const TextLine& line) {
    // Goes first, because an overlong line may be cut inside a character and would look like bad
    // UTF-8.
    if (std::string fault = length_or_binary_fault(line); !fault.empty()) return fault;
    if (!rt::text::utf8::valid(line.text)) {
        return "la ligne n'est pas en UTF-8 (enregistrez le fichier en « CSV UTF-8 » ou en "
               "UTF-8)";
    }
    return {};
}

}  // namespace agenda
