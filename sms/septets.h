#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sms {

// Septet packing (TS 23.038 6.1.2.1.1): septets laid into octets least significant bit first.
// `fillBits` zero bits come first, so that after a user data header the first septet starts on
// a septet boundary of the whole user data (TS 23.040 9.2.3.24).

std::string PackSeptets(std::string_view septets, int fillBits = 0);
// `count` septets from `octets`, after `fillBits` bits; empty when the octets are too few.
std::optional<std::string> UnpackSeptets(std::string_view octets, std::size_t count,
                                         int fillBits = 0);

// Octets that `count` septets fill after `fillBits` bits.
inline std::size_t PackedOctets(std::size_t count, int fillBits = 0) {
    return (static_cast<std::size_t>(fillBits) + 7 * count + 7) / 8;
}

// The septets that a header of `headerOctets` octets takes, and the fill bits after it.
inline std::size_t HeaderSeptets(std::size_t headerOctets) {
    return (headerOctets * 8 + 6) / 7;
}
inline int FillBitsAfter(std::size_t headerOctets) {
    return static_cast<int>(HeaderSeptets(headerOctets) * 7 - headerOctets * 8);
}

}  // namespace sms
