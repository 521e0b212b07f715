#pragma once
// The journal itself: one JSON object per line, UTF-8, every line stamped with the virtual time.
// Texts are given in Windows-1252 and converted here.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::ui::journal {

class VirtualClock;

// One line under construction: {"type":"...","at":"...", ...fields in the order added}.
class Line {
public:
    explicit Line(std::string_view type);
    Line& text(std::string_view key, std::string_view cp1252);
    Line& utf8(std::string_view key, std::string_view utf8_text);
    Line& number(std::string_view key, long long value);
    Line& boolean(std::string_view key, bool value);
    Line& texts(std::string_view key, const std::vector<std::string>& cp1252);
    // [["...","..."],...]: rows of texts.
    Line& table(std::string_view key, const std::vector<std::vector<std::string>>& cp1252);
    // {"1":"...","4":"..."}: numbered texts, in the order given.
    Line& numbered(std::string_view key, const std::vector<std::pair<int, std::string>>& cp1252);
    const std::string& type() const noexcept { return type_; }
    std::string json(std::string_view at) const;

private:
    std::string type_;
    std::string body_;
};

// A JSON string literal of a Windows-1252 text.
std::string json_string_cp1252(std::string_view cp1252);
// A JSON string literal of a UTF-8 text (invalid bytes are replaced).
std::string json_string_utf8(std::string_view utf8);

class Journal {
public:
    // `out` must outlive the journal.
    explicit Journal(std::ostream& out);
    explicit Journal(std::unique_ptr<std::ostream> owned);
    void set_clock(const VirtualClock* clock) noexcept { clock_ = clock; }
    // Writes and flushes at once, so that a halt or a crash loses nothing already done.
    void write(const Line& line);
    std::ostream& stream() noexcept { return *out_; }

private:
    std::unique_ptr<std::ostream> owned_;
    std::ostream* out_;
    const VirtualClock* clock_ = nullptr;
};

}  // namespace rt::ui::journal
