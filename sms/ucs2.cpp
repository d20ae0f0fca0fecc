/*
 * Converts code points to big-endian UTF-16 octets and back. Reading refuses nothing: what cannot
 * be paired or completed comes out as kReplacementCharacter.
 */
#include "sms/ucs2.h"

#include "sms/utf8.h"

namespace sms {
namespace {

void AppendUnit(std::string& octets, char32_t unit) {
    octets += static_cast<char>(unit >> 8);
    octets += static_cast<char>(unit & 0xFF);
}

char32_t UnitAt(std::string_view octets, std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(octets[i]) << 8 |
                                 static_cast<unsigned char>(octets[i + 1]));
}

bool IsHigh(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string Ucs2OctetsOf(std::u32string_view text) {
    std::string octets;
    octets.reserve(text.size() * 2);
    for (const char32_t c : text) {
        if (c > 0xFFFF) {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            AppendUnit(octets, 0xD800 + ((c - 0x10000) >> 10));
            AppendUnit(octets, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            AppendUnit(octets, c);
        }
    }
    return octets;
}

std::u32string TextOfUcs2Octets(std::string_view octets) {
    std::u32string text;
    text.reserve(octets.size() / 2);
    std::size_t i = 0;
    for (; i + 1 < octets.size(); i += 2) {
        const char32_t unit = UnitAt(octets, i);
        // Both octets of the next unit must be there before it is read. A high surrogate without a
        // low one uses up its own two octets only, so the unit after it is still read for itself.
        if (IsHigh(unit) && i + 3 < octets.size() && IsLow(UnitAt(octets, i + 2))) {
            text += 0x10000 + ((unit - 0xD800) << 10) + (UnitAt(octets, i + 2) - 0xDC00);
            i += 2;
        } else {
            text += IsHigh(unit) || IsLow(unit) ? kReplacementCharacter : unit;
        }
    }
    if (i < octets.size())
        text += kReplacementCharacter;
    return text;
}

}  // namespace sms
