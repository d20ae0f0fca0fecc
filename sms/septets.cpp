/*
 * Packs 7-bit values into octets and takes them out again, both by one running bit position that
 * starts at `fillBits` and grows by 7 with each septet.
 */
#include "sms/septets.h"

namespace sms {

std::string PackSeptets(std::string_view septets, int fillBits) {
    std::string octets(PackedOctets(septets.size(), fillBits), '\0');
    std::size_t bit = static_cast<std::size_t>(fillBits);
    for (const char c : septets) {
        const unsigned value = static_cast<unsigned char>(c) & 0x7Fu;
        const std::size_t at = bit / 8;
        const unsigned shift = bit % 8;
        octets[at] = static_cast<char>(static_cast<unsigned char>(octets[at]) | (value << shift));
        // With shift 0 or 1 the seven bits fit in this octet. Beyond that the top shift - 1 bits
        // go on into the next: without fill bits, the second septet starts at bit 7, leaving one
        // bit here and six there.
        if (shift > 1)
            octets[at + 1] = static_cast<char>(value >> (8 - shift));
        bit += 7;
    }
    return octets;
}

std::optional<std::string> UnpackSeptets(std::string_view octets, std::size_t count, int fillBits) {
    // Keeps octets[at + 1] below in range. The count cannot be worked out from the octets, as
    // seven and eight septets both fill seven.
    if (PackedOctets(count, fillBits) > octets.size())
        return std::nullopt;
    std::string septets(count, '\0');
    std::size_t bit = static_cast<std::size_t>(fillBits);
    for (std::size_t i = 0; i < count; ++i, bit += 7) {
        const std::size_t at = bit / 8;
        const unsigned shift = bit % 8;
        unsigned value = static_cast<unsigned char>(octets[at]) >> shift;
        if (shift > 1)
            value |= static_cast<unsigned>(static_cast<unsigned char>(octets[at + 1]))
                     << (8 - shift);
        septets[i] = static_cast<char>(value & 0x7F);
    }
    return septets;
}

}  // namespace sms
