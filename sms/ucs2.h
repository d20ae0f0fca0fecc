#pragma once

#include <string>
#include <string_view>

namespace sms {

// UCS2 as TS 23.038 7 uses it on the air: UTF-16 big-endian, characters beyond U+FFFF as
// surrogate pairs (two units).

inline int Ucs2UnitsOf(char32_t c) {
    return c > 0xFFFF ? 2 : 1;
}
// Two octets a unit.
std::string Ucs2OctetsOf(std::u32string_view text);
// A surrogate without its partner, and an odd last octet, become U+FFFD.
std::u32string TextOfUcs2Octets(std::string_view octets);

}  // namespace sms
