/*
 * Describes two record shapes to the store and gives typed access to the bytes of one record of
 * each. A test hands a File a layout with a record's span(), so both work on one buffer: fields
 * are set there before a change and read there after a fetch. The layouts and the accessors of
 * Settings and Event spell out the same offsets separately, so they must change together.
 */
#pragma once
// Layouts and record helpers shared by the store's tests and their peer program: a settings-like
// plain file (two LONGs) and an agenda-like keyed file (a LONG date as key, two texts).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "runtime/store/store.h"

namespace storetest {

using rt::store::Field;
using rt::store::FieldType;
using rt::store::Kind;
using rt::store::Layout;

inline Layout plain_layout(std::string name = "RAPPELS") {
    Layout l;
    l.name = std::move(name);
    l.prefix = "RAP";
    l.kind = Kind::Plain;
    l.record_length = 8;
    l.fields = {{"RAPPELS", FieldType::Long, 0, 4}, {"DEMARRAGE", FieldType::Long, 4, 4}};
    return l;
}

inline Layout keyed_layout(std::string name = "EPHEMERI") {
    Layout l;
    l.name = std::move(name);
    l.prefix = "AGE";
    l.kind = Kind::Keyed;
    l.record_length = 132;
    // The fields lie end to end: 4 + 8 + 120 = 132, the record length.
    l.fields = {{"DATEEVENEMENT", FieldType::Long, 0, 4},
                {"UNIQUE", FieldType::Text, 4, 8},
                {"COMMENTAIRE", FieldType::Text, 12, 120}};
    l.key = {"DATEEVENEMENT"};
    l.key_name = "KEYDATEEVENEMENT";
    return l;
}

// A record buffer of either layout.
template <std::size_t N>
struct Record {
    // Starts as zeros, not spaces, so text_at() on an unset text gives NUL characters, not an
    // empty string.
    std::array<std::byte, N> bytes{};

    // Puts the low byte first whatever the host's byte order: 01 02 00 00 reads as 513.
    std::int32_t long_at(std::size_t at) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= std::to_integer<std::uint32_t>(bytes[at + i]) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    void set_long(std::size_t at, std::int32_t value) {
        auto v = static_cast<std::uint32_t>(value);
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
    }
    // Trailing spaces are taken as padding, so a text that really ends in spaces comes back
    // shorter.
    std::string text_at(std::size_t at, std::size_t size) const {
        std::string s(size, ' ');
        std::memcpy(s.data(), bytes.data() + at, size);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Fills the whole field, so nothing of a longer old text remains; text beyond size is cut.
    void set_text(std::size_t at, std::size_t size, std::string_view text) {
        for (std::size_t i = 0; i < size; ++i) {
            bytes[at + i] = static_cast<std::byte>(i < text.size() ? text[i] : ' ');
        }
    }
    // Points into this record, which must outlive its user; assigning another record keeps the
    // view valid.
    std::span<std::byte> span() { return bytes; }
};

struct Settings : Record<8> {
    std::int32_t interval() const { return long_at(0); }
    std::int32_t start() const { return long_at(4); }
    Settings& set(std::int32_t interval, std::int32_t start) {
        set_long(0, interval);
        set_long(4, start);
        return *this;
    }
};

struct Event : Record<132> {
    std::int32_t date() const { return long_at(0); }
    std::string code() const { return text_at(4, 8); }
    std::string comment() const { return text_at(12, 120); }
    Event& set(std::int32_t date, std::string_view code, std::string_view comment) {
        set_long(0, date);
        set_text(4, 8, code);
        set_text(12, 120, comment);
        return *this;
    }
};

}  // namespace storetest
