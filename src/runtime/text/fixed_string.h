#pragma once
// Fixed-length texts as the program's records and variables hold them.
//
// FixedString<N> always holds exactly N bytes: a shorter value is padded on the right with blanks,
// a longer one is cut. CString<N> holds at most N-1 bytes followed by a zero byte. Both hold
// Windows-1252 bytes; conversion to UTF-8/UTF-16 happens only at the edges (see cp1252.h).
//
// Both are standard-layout arrays of char with no padding, so that a record buffer made of them
// can be handed to the store as raw bytes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace rt::text {

// Equal when identical character for character, the shorter one continued with blanks.
bool equal_padded(std::string_view a, std::string_view b) noexcept;

// The text without its trailing blanks.
std::string_view trim_right(std::string_view s) noexcept;

template <std::size_t N>
struct FixedString {
    static_assert(N > 0);
    std::array<char, N> bytes;

    FixedString() noexcept { bytes.fill(' '); }
    FixedString(std::string_view v) noexcept { assign(v); }  // NOLINT: assignment semantics wanted
    FixedString& operator=(std::string_view v) noexcept {
        assign(v);
        return *this;
    }
    void assign(std::string_view v) noexcept {
        std::size_t n = v.size() < N ? v.size() : N;
        for (std::size_t i = 0; i < n; ++i) bytes[i] = v[i];
        for (std::size_t i = n; i < N; ++i) bytes[i] = ' ';
    }
    void clear() noexcept { bytes.fill(' '); }

    static constexpr std::size_t size() noexcept { return N; }
    std::string_view view() const noexcept { return {bytes.data(), N}; }
    std::string str() const { return std::string(view()); }
    std::string_view trimmed() const noexcept { return trim_right(view()); }
    char& operator[](std::size_t i) noexcept { return bytes[i]; }
    char operator[](std::size_t i) const noexcept { return bytes[i]; }

    friend bool operator==(const FixedString& a, std::string_view b) noexcept {
        return equal_padded(a.view(), b);
    }
    template <std::size_t M>
    friend bool operator==(const FixedString& a, const FixedString<M>& b) noexcept {
        return equal_padded(a.view(), b.view());
    }
};

template <std::size_t N>
struct CString {
    static_assert(N > 1);
    std::array<char, N> bytes{};

    CString() noexcept = default;
    CString(std::string_view v) noexcept { assign(v); }  // NOLINT
    CString& operator=(std::string_view v) noexcept {
        assign(v);
        return *this;
    }
    void assign(std::string_view v) noexcept {
        std::size_t n = v.size() < N - 1 ? v.size() : N - 1;
        bytes.fill('\0');
        for (std::size_t i = 0; i < n; ++i) bytes[i] = v[i];
    }
    void clear() noexcept { bytes.fill('\0'); }
    const char* c_str() const noexcept { return bytes.data(); }
    std::string_view view() const noexcept { return std::string_view(bytes.data()); }
    std::string str() const { return std::string(view()); }
};

}  // namespace rt::text
