#pragma once
// A value read from user input, or the French reason why it could not be read.

#include <optional>
#include <string>
#include <utility>

namespace agenda {

template <class T>
struct Parsed {
    std::optional<T> value;
    std::string error;  // French, UTF-8; empty when value is set

    static Parsed ok(T v) { return Parsed{std::move(v), {}}; }
    static Parsed fail(std::string why) { return Parsed{std::nullopt, std::move(why)}; }
    explicit operator bool() const noexcept { return value.has_value(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }
};

}  // namespace agenda
