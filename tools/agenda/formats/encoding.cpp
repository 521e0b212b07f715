/*
 * Settles which encoding an import stream is in and, when it is not UTF-8, puts a decoding stream
 * buffer between it and the readers. DecodedInput looks for UTF-16 in the first two bytes when it
 * is built; the test of the whole file runs later, when windows1252_unless_utf8 is called. Both
 * work on the one raw stream, so it is rewound after each look and must be seekable.
 */
#include "encoding.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/text/cp1252.h"

namespace agenda {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// Where the bytes of `s` stop being whole characters: before a sequence at its end that lacks
// its last bytes (which the next piece brings), else its size.
std::size_t whole_characters(std::string_view s) {
    // An unfinished sequence has at most three of its four bytes, so three steps back are enough.
    // A piece ending in E2 82 finds E2 at k = 2, which needs 3 bytes: the cut falls before it.
    // Three continuation bytes in a row run out of the loop and are left for valid_utf8 to judge.
    for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[s.size() - k]);
        if ((b & 0xC0u) == 0x80u) continue;  // a continuation byte: look further back
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > k ? s.size() - k : s.size();
    }
    return s.size();
}

// Whether `s` is valid UTF-8, eight bytes at a time across ASCII, which most of a file is.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::uint64_t word = 0;
        if (i + 8 <= s.size()) {
            std::memcpy(&word, s.data() + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t n = rt::text::utf8::sequence_length(s, i);
        // Zero means no valid sequence starts here; going on would also leave `i` in place for
        // ever.
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void rewind(std::istream& in) {
    // Reading to the end sets failbit, and seekg does not move a stream that has failed.
    in.clear();
    in.seekg(0);
}

}  // namespace

bool stream_is_utf8(std::istream& in) {
    std::string buffer;
    bool valid = true;
    while (valid) {
        const std::size_t had = buffer.size();
        buffer.resize(had + kPiece);
        in.read(buffer.data() + had, static_cast<std::streamsize>(kPiece));
        buffer.resize(had + static_cast<std::size_t>(in.gcount()));
        // Nothing more can complete a cut character at the end, so all that is left is judged and
        // a half sequence makes the file invalid.
        const bool end = !in;
        const std::size_t whole = end ? buffer.size() : whole_characters(buffer);
        valid = valid_utf8(std::string_view(buffer).substr(0, whole));
        buffer.erase(0, whole);
        if (end) break;
    }
    rewind(in);
    return valid;
}

void Cp1252Decoder::reset() {
    rewind(source_);
    raw_.clear();
    out_.clear();
    setg(nullptr, nullptr, nullptr);
}

Cp1252Decoder::int_type Cp1252Decoder::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    raw_.resize(kPiece);
    source_.read(raw_.data(), static_cast<std::streamsize>(kPiece));
    raw_.resize(static_cast<std::size_t>(source_.gcount()));
    if (raw_.empty()) return traits_type::eof();
    out_ = rt::text::to_utf8(raw_);
    // The get area points into out_, which must stay unchanged until the next underflow or reset.
    setg(out_.data(), out_.data(), out_.data() + out_.size());
    return traits_type::to_int_type(*gptr());
}

Cp1252Decoder::pos_type Cp1252Decoder::seekoff(off_type off, std::ios_base::seekdir dir,
                                               std::ios_base::openmode which) {
    // Rewinding is the one move offered: tellg, which asks for offset 0 from the current place,
    // gets -1.
    if (off == 0 && dir == std::ios_base::beg) return seekpos(0, which);
    return pos_type(off_type(-1));
}

Cp1252Decoder::pos_type Cp1252Decoder::seekpos(pos_type pos, std::ios_base::openmode) {
    if (pos != pos_type(0)) return pos_type(off_type(-1));
    reset();
    return pos_type(0);
}

DecodedInput::DecodedInput(std::istream& raw) : raw_(raw), stream_(&raw) {
    char mark[2] = {};
    raw_.read(mark, 2);
    if (is_utf16(std::string_view(mark, static_cast<std::size_t>(raw_.gcount())))) {
        utf16_ = std::make_unique<Utf16Decoder>(raw_);
        decoded_ = std::make_unique<std::istream>(utf16_.get());
        stream_ = decoded_.get();
        encoding_ = Encoding::Utf16;
    }
    rewind(*stream_);
}

void DecodedInput::windows1252_unless_utf8() {
    if (encoding_ != Encoding::Utf8) return;
    rewind(raw_);
    char mark[4] = {};
    raw_.read(mark, 4);
    const std::string_view head(mark, static_cast<std::size_t>(raw_.gcount()));
    rewind(raw_);
    // A mark says what the file is; the readers tell what is wrong with it.
    if (head.starts_with("\xEF\xBB\xBF") || !encoding_fault(head).empty()) return;
    if (stream_is_utf8(raw_)) return;
    cp1252_ = std::make_unique<Cp1252Decoder>(raw_);
    decoded_ = std::make_unique<std::istream>(cp1252_.get());
    stream_ = decoded_.get();
    encoding_ = Encoding::Windows1252;
}

}  // namespace agenda
