#include "lines.h"

#include <algorithm>
#include <cstdint>

#include "interchange.h"

namespace agenda {

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) noexcept {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07u;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

bool is_valid_utf8(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_sequence_length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool LineReader::fill() {
    if (eof_) return false;
    constexpr std::size_t kChunk = 64 * 1024;
    if (begin_ > 0) {
        buffer_.erase(0, begin_);
        begin_ = 0;
    }
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    in_.read(buffer_.data() + had, static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<std::size_t>(in_.gcount());
    buffer_.resize(had + got);
    if (in_.bad()) failed_ = true;
    if (!in_) eof_ = true;
    return got > 0;
}

bool LineReader::start(ReadResult& result) {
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
        if (begin_ == buffer_.size() && !fill()) break;
        const std::string_view rest = std::string_view(buffer_).substr(begin_);
        const std::size_t end = rest.find('\n');
        const std::string_view part = rest.substr(0, end);
        if (line_.size() < kKeep) line_.append(part.substr(0, kKeep - line_.size()));
        length += part.size();
        if (!part.empty()) last = part.back();
        begin_ += part.size();
        if (end != std::string_view::npos) {
            ++begin_;
            ended = true;
        }
    }
    if (!ended && length == 0) return false;
    if (last == '\r') {
        --length;
        if (line_.size() > length) line_.resize(length);
    }
    line = {++number_, line_, length};
    return true;
}

std::string encoding_fault(std::string_view content) {
    if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF") ||
        content.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
        return "le fichier est en UTF-16 ou UTF-32 ; enregistrez-le en UTF-8";
    }
    return {};
}

std::string length_or_binary_fault(const TextLine& line) {
    if (line.length > kMaxLineBytes) {
        return "la ligne a " + std::to_string(line.length) + " octets, plus que les " +
               std::to_string(kMaxLineBytes) + " admis";
    }
    for (char ch : line.text) {
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return "la ligne contient des octets binaires (ce n'est pas du texte)";
        }
    }
    return {};
}

std::string line_fault(const TextLine& line) {
    if (std::string fault = length_or_binary_fault(line); !fault.empty()) return fault;
    if (!is_valid_utf8(line.text)) {
        return "la ligne n'est pas en UTF-8 (enregistrez le fichier en « CSV UTF-8 » ou en "
               "UTF-8)";
    }
    return {};
}

}  // namespace agenda
