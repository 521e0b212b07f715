/*
 * Fixes the integer widths and text types from which the record structs get their exact byte
 * sizes.
 */
#pragma once
// The program's value types.

#include <cstdint>

#include "runtime/text/fixed_string.h"

namespace rappelette {

using LONG = std::int32_t;
using SHORT = std::int16_t;
using BYTE = std::uint8_t;
template <std::size_t N>
using STRING = rt::text::FixedString<N>;
template <std::size_t N>
using CSTRING = rt::text::CString<N>;

}  // namespace rappelette
