#pragma once
// Reading journal lines back in tests: a small JSON reader for the shapes the journal writes
// (one flat object per line; values: strings, integers, booleans, arrays of strings, objects of
// strings).

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct JsonValue {
    enum class Kind { Null, String, Number, Bool, Array, Object } kind = Kind::Null;
    std::string text;  // String (UTF-8)
    long long number = 0;
    bool flag = false;
    std::vector<JsonValue> items;              // Array
    std::map<std::string, JsonValue> members;  // Object
};

// Nothing when `line` is not one well-formed JSON value.
std::optional<JsonValue> parse_json(const std::string& line);

// One journal line, with helpers that give "" / 0 / false for a missing member.
struct Entry {
    JsonValue v;
    std::string type() const { return str("type"); }
    std::string str(const std::string& key) const;
    long long num(const std::string& key) const;
    bool flag(const std::string& key) const;
    bool has(const std::string& key) const { return v.members.count(key) != 0; }
    std::vector<std::string> strings(const std::string& key) const;
    // controls: {"1":"..."} -> the text of control n ("" when absent).
    std::string control(const std::string& key, int n) const;
};

// Every line of `journal` (UTF-8, one object per line); a line that is not JSON fails the test.
std::vector<Entry> parse_journal(const std::string& journal);

}  // namespace testsupport
