/*
 * Turns journal text into Entry values by recursive descent and answers look-ups on them by member
 * name. parse_journal cuts the text into lines and gives each non-empty one to parse_json, which
 * runs one Reader over it. The Reader's methods share one index that only moves forward, so each
 * starts where the one before stopped. When string or value returns false, that goes up through
 * every level and the partial tree is dropped. The Entry getters do not look at a member's kind:
 * they return the field they need, which keeps its default when the member holds something else.
 */
#include "support/journal_json.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testsupport {

namespace {

// Holds a reference to the text, not a copy, so the string must outlive the Reader.
struct Reader {
    const std::string& s;
    std::size_t i = 0;

    void blanks() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    }
    // Blanks are skipped even when the character does not match, but the mismatched character
    // stays unread, so the caller can go on to try another one.
    bool eat(char c) {
        blanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // Three bytes are enough because the four hex digits of an escape reach at most 0xFFFF. For
    // example 0xE9 takes the two-byte branch: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
    static void put_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Appends to `out` without clearing it, so callers pass an empty string. On false, `out` may
    // hold the part read so far.
    bool string(std::string& out) {
        if (!eat('"')) return false;
        while (i < s.size()) {
            char c = s[i++];
            if (c == '"') return true;
            // JSON wants control characters escaped. The cast is needed where char is signed:
            // UTF-8 bytes from 0x80 up would be negative there and would be refused too.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) return false;
            char e = s[i++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (i + 4 > s.size()) return false;
                    unsigned cp = static_cast<unsigned>(std::stoul(s.substr(i, 4), nullptr, 16));
                    i += 4;
                    put_utf8(out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        // The text ran out before the closing quote.
        return false;
    }
    // Expects a freshly made `v`: each branch sets only the fields of its own kind and leaves the
    // rest at their defaults.
    bool value(JsonValue& v) {
        blanks();
        if (i >= s.size()) return false;
        char c = s[i];
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return string(v.text);
        }
        if (c == '{') {
            ++i;
            v.kind = JsonValue::Kind::Object;
            // The empty object is handled first because the loop below demands a member. For the
            // same reason a trailing comma fails: in {"a":1,} the next key finds no quote.
            if (eat('}')) return true;
            do {
                std::string key;
                if (!string(key) || !eat(':')) return false;
                JsonValue m;
                if (!value(m)) return false;
                // When a key comes twice, the later value replaces the earlier one.
                v.members[key] = std::move(m);
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            ++i;
            v.kind = JsonValue::Kind::Array;
            if (eat(']')) return true;
            do {
                JsonValue m;
                if (!value(m)) return false;
                v.items.push_back(std::move(m));
            } while (eat(','));
            return eat(']');
        }
        // compare stops at the end of the text, so a shorter tail such as "tr" is simply unequal.
        if (s.compare(i, 4, "true") == 0) {
            i += 4;
            v.kind = JsonValue::Kind::Bool;
            v.flag = true;
            return true;
        }
        if (s.compare(i, 5, "false") == 0) {
            i += 5;
            v.kind = JsonValue::Kind::Bool;
            return true;
        }
        if (s.compare(i, 4, "null") == 0) {
            // The kind is left alone, Null being its default.
            i += 4;
            return true;
        }
        // Integers only: in 1.5 the scan stops at the dot, and the caller then refuses what is
        // left. If nothing was consumed, the character starts no known value.
        std::size_t start = i;
        if (c == '-') ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == start) return false;
        v.kind = JsonValue::Kind::Number;
        v.number = std::stoll(s.substr(start, i - start));
        return true;
    }
};

}  // namespace

std::optional<JsonValue> parse_json(const std::string& line) {
    Reader r{line};
    JsonValue v;
    if (!r.value(v)) return std::nullopt;
    // Blanks after the value are allowed, which covers the '\r' of a CRLF line; anything else
    // after it, such as a second object, rejects the line.
    r.blanks();
    if (r.i != line.size()) return std::nullopt;
    return v;
}

std::string Entry::str(const std::string& key) const {
    auto it = v.members.find(key);
    return it == v.members.end() ? std::string() : it->second.text;
}

long long Entry::num(const std::string& key) const {
    auto it = v.members.find(key);
    return it == v.members.end() ? 0 : it->second.number;
}

bool Entry::flag(const std::string& key) const {
    auto it = v.members.find(key);
    return it != v.members.end() && it->second.flag;
}

std::vector<std::string> Entry::strings(const std::string& key) const {
    std::vector<std::string> out;
    auto it = v.members.find(key);
    if (it == v.members.end()) return out;
    // An item that is not a string still adds an empty entry, so positions match those in the
    // array.
    for (const auto& item : it->second.items) out.push_back(item.text);
    return out;
}

std::string Entry::control(const std::string& key, int n) const {
    auto it = v.members.find(key);
    if (it == v.members.end()) return {};
    auto c = it->second.members.find(std::to_string(n));
    return c == it->second.members.end() ? std::string() : c->second.text;
}

std::vector<Entry> parse_journal(const std::string& journal) {
    std::vector<Entry> out;
    std::istringstream in(journal);
    std::string line;
    while (std::getline(in, line)) {
        // Only a line without any character is skipped; one made of blanks goes to the parser,
        // which rejects it.
        if (line.empty()) continue;
        auto v = parse_json(line);
        // EXPECT records the failure and goes on, so the lines after a bad one are still returned;
        // hence the separate check before `v` is used.
        EXPECT_TRUE(v.has_value()) << "not a JSON line: " << line;
        if (v) out.push_back(Entry{std::move(*v)});
    }
    return out;
}

}  // namespace testsupport
