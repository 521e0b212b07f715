#pragma once
// Splitting a text file into lines and telling a text line from garbage, for both readers.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace agenda {

struct ReadResult;

// Length of the valid UTF-8 sequence at s[i] (1 for ASCII), 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) noexcept;
bool is_valid_utf8(std::string_view s) noexcept;

struct TextLine {
    int number;             // 1-based
    std::string_view text;  // without its line end
};

// Lines ended by LF or CRLF (a last line without an end counts).
std::vector<TextLine> split_lines(std::string_view content);

// Why the whole file is in an encoding other than UTF-8 that announces itself by its byte-order
// mark (UTF-32, or UTF-16 not yet converted); "" otherwise.
std::string encoding_fault(std::string_view content);

// Whether the file begins with a UTF-16 byte-order mark (little or big endian), as a spreadsheet's
// "Unicode text" does.
bool is_utf16(std::string_view content) noexcept;

// A UTF-16 file with its byte-order mark as UTF-8 (with the UTF-8 mark in its place, so that
// readers drop it alike), or why it cannot be: an odd length, a lone surrogate.
struct Utf16Result {
    std::string text;
    std::string fault;  // French; empty on success
};
Utf16Result utf16_to_utf8(std::string_view content);

// Drops a UTF-8 byte-order mark from `content`; false, with the problem recorded and the reading
// stopped, when the whole file is too large or in another encoding (then `content` is as given).
bool whole_file_is_text(std::string_view& content, ReadResult& result);

// Why a line cannot be text ("", when it can): too long, binary bytes. Tells nothing of its UTF-8,
// which a folded iCalendar line may split in two.
std::string length_or_binary_fault(std::string_view line);

// Why a CSV line cannot be text ("", when it can): too long, binary bytes, not UTF-8.
std::string line_fault(std::string_view line);

}  // namespace agenda
