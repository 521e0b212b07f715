/*
 * Encodes journal entries as JSON objects and streams them out, one to a line. A Line gathers its
 * fields as text that is already encoded; json() then puts the type and the time in front, so the
 * stamp belongs to the moment of writing, not to that of construction. Line breaks and other
 * control characters are escaped inside strings, which is what keeps an entry on a single line.
 */
#include "runtime/ui/journal/journal_writer.h"

#include <cstdio>

#include "runtime/text/cp1252.h"
#include "runtime/text/utf8.h"
#include "runtime/ui/journal/virtual_clock.h"

namespace rt::ui::journal {

std::string json_string_utf8(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = text::utf8::sequence_length(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for each byte that begins no well-formed sequence
            } else {
                out.append(s.substr(i, n));
                // The loop's own ++i accounts for the last byte: a three-byte sequence at 4 copies
                // bytes 4 to 6, leaves i at 6, and the next round starts at 7.
                i += n - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string json_string_cp1252(std::string_view cp1252) {
    // The C1 controls that to_utf8 keeps for the five undefined bytes are escaped like the
    // other controls, so the line stays printable.
    std::string utf8 = text::to_utf8(cp1252);
    std::string out = "\"";
    std::string inner = json_string_utf8(utf8);
    // Takes off the quotes that json_string_utf8 added, as this function writes its own. Both are
    // always there, so the size is at least 2 and the subtraction cannot wrap.
    inner = inner.substr(1, inner.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const auto c = static_cast<unsigned char>(inner[i]);
        if (c == 0xC2 && i + 1 < inner.size()) {
            const auto n = static_cast<unsigned char>(inner[i + 1]);
            if (n >= 0x80 && n <= 0x9F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(n));
                out += buf;
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    out += '"';
    return out;
}

Line::Line(std::string_view type) : type_(type) {}

namespace {
// The comma needs no test for a first field, because json() always writes "type" ahead of the
// body.
void key_into(std::string& body, std::string_view key) {
    body += ',';
    body += json_string_utf8(key);
    body += ':';
}
}  // namespace

Line& Line::text(std::string_view key, std::string_view cp1252) {
    key_into(body_, key);
    body_ += json_string_cp1252(cp1252);
    return *this;
}

Line& Line::utf8(std::string_view key, std::string_view utf8_text) {
    key_into(body_, key);
    body_ += json_string_utf8(utf8_text);
    return *this;
}

Line& Line::number(std::string_view key, long long value) {
    key_into(body_, key);
    body_ += std::to_string(value);
    return *this;
}

Line& Line::boolean(std::string_view key, bool value) {
    key_into(body_, key);
    body_ += value ? "true" : "false";
    return *this;
}

Line& Line::texts(std::string_view key, const std::vector<std::string>& cp1252) {
    key_into(body_, key);
    body_ += '[';
    for (std::size_t i = 0; i < cp1252.size(); ++i) {
        if (i > 0) body_ += ',';
        body_ += json_string_cp1252(cp1252[i]);
    }
    body_ += ']';
    return *this;
}

Line& Line::table(std::string_view key, const std::vector<std::vector<std::string>>& cp1252) {
    key_into(body_, key);
    body_ += '[';
    for (std::size_t r = 0; r < cp1252.size(); ++r) {
        if (r > 0) body_ += ',';
        body_ += '[';
        for (std::size_t i = 0; i < cp1252[r].size(); ++i) {
            if (i > 0) body_ += ',';
            body_ += json_string_cp1252(cp1252[r][i]);
        }
        body_ += ']';
    }
    body_ += ']';
    return *this;
}

Line& Line::numbered(std::string_view key, const std::vector<std::pair<int, std::string>>& cp1252) {
    key_into(body_, key);
    body_ += '{';
    for (std::size_t i = 0; i < cp1252.size(); ++i) {
        if (i > 0) body_ += ',';
        // JSON object keys must be strings, so the number 4 is written as "4".
        body_ += json_string_utf8(std::to_string(cp1252[i].first));
        body_ += ':';
        body_ += json_string_cp1252(cp1252[i].second);
    }
    body_ += '}';
    return *this;
}

std::string Line::json(std::string_view at) const {
    std::string out = "{\"type\":" + json_string_utf8(type_);
    if (!at.empty()) out += ",\"at\":" + json_string_utf8(at);
    out += body_;
    out += '}';
    return out;
}

Journal::Journal(std::ostream& out) : out_(&out) {}

// This relies on owned_ being declared before out_: members are initialised in declaration order,
// and out_ reads the pointer from owned_.
Journal::Journal(std::unique_ptr<std::ostream> owned)
    : owned_(std::move(owned)), out_(owned_.get()) {}

void Journal::write(const Line& line) {
    // Without a clock the stamp stays empty, and json() then leaves out the "at" field.
    std::string at = clock_ != nullptr ? system::format_local_time(clock_->now()) : std::string();
    *out_ << line.json(at) << '\n';
    out_->flush();
}

}  // namespace rt::ui::journal
