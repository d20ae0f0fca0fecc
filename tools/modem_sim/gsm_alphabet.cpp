/*
 * Converts UTF-8 text to and from GSM septets held one per byte, and packs those septets into
 * octets and back. Text can go out through GsmSeptetsOfUtf8 and then PackSeptets, and come back
 * through UnpackSeptets and then Utf8OfGsmSeptets. Both text directions search the same two
 * constant tables, so a change to a table changes both. Nothing is kept from one call to the next.
 */
#include "gsm_alphabet.h"

#include <array>

#include "utf8.h"

namespace {

constexpr char32_t kEscape = 0x1B;

// Code points of the default alphabet, by septet (ESC at 0x1B stands for the extension).
constexpr std::array<char32_t, 128> kDefaultAlphabet{
    U'@', U'£', U'$', U'¥', U'è', U'é', U'ù', U'ì', U'ò', U'Ç',  U'\n', U'Ø', U'ø',    U'\r', U'Å',
    U'å', U'Δ', U'_', U'Φ', U'Γ', U'Λ', U'Ω', U'Π', U'Ψ', U'Σ',  U'Θ',  U'Ξ', kEscape, U'Æ',  U'æ',
    U'ß', U'É', U' ', U'!', U'"', U'#', U'¤', U'%', U'&', U'\'', U'(',  U')', U'*',    U'+',  U',',
    U'-', U'.', U'/', U'0', U'1', U'2', U'3', U'4', U'5', U'6',  U'7',  U'8', U'9',    U':',  U';',
    U'<', U'=', U'>', U'?', U'¡', U'A', U'B', U'C', U'D', U'E',  U'F',  U'G', U'H',    U'I',  U'J',
    U'K', U'L', U'M', U'N', U'O', U'P', U'Q', U'R', U'S', U'T',  U'U',  U'V', U'W',    U'X',  U'Y',
    U'Z', U'Ä', U'Ö', U'Ñ', U'Ü', U'§', U'¿', U'a', U'b', U'c',  U'd',  U'e', U'f',    U'g',  U'h',
    U'i', U'j', U'k', U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's',  U't', U'u',    U'v',  U'w',
    U'x', U'y', U'z', U'ä', U'ö', U'ñ', U'ü', U'à'};

struct Extension {
    char septet;
    char32_t codePoint;
};
constexpr std::array kExtensionTable{
    Extension{0x0A, U'\f'}, Extension{0x14, U'^'}, Extension{0x28, U'{'}, Extension{0x29, U'}'},
    Extension{0x2F, U'\\'}, Extension{0x3C, U'['}, Extension{0x3D, U'~'}, Extension{0x3E, U']'},
    Extension{0x40, U'|'},  Extension{0x65, U'€'}};

void AppendSeptetsOf(std::string& septets, char32_t c) {
    for (std::size_t code = 0; code < kDefaultAlphabet.size(); ++code) {
        // The position in the table is the septet. The ESC slot is passed over, so a U+001B in the
        // text ends up as "?" and cannot turn the character after it into an extension code.
        if (kDefaultAlphabet[code] == c && c != kEscape) {
            septets += static_cast<char>(code);
            return;
        }
    }
    for (const auto& extension : kExtensionTable) {
        if (extension.codePoint == c) {
            // An extension character costs two septets: U'€' becomes 0x1B 0x65.
            septets += static_cast<char>(kEscape);
            septets += extension.septet;
            return;
        }
    }
    septets += '?';
}

char32_t ExtensionCodePoint(char septet) {
    for (const auto& extension : kExtensionTable)
        if (extension.septet == septet)
            return extension.codePoint;
    return U' ';  // TS 23.038: an unknown extension shows as a space
}

}  // namespace

std::string GsmSeptetsOfUtf8(std::string_view text) {
    std::string septets;
    for (char32_t c : CodePointsOfUtf8(text)) AppendSeptetsOf(septets, c);
    return septets;
}

std::string Utf8OfGsmSeptets(std::string_view septets) {
    std::string text;
    for (std::size_t i = 0; i < septets.size(); ++i) {
        const auto code = static_cast<unsigned char>(septets[i]) & 0x7F;
        // An ESC that is the last septet has no code to go with it; it takes the other branch and
        // comes out as U+001B.
        if (code == kEscape && i + 1 < septets.size()) {
            AppendUtf8(text, ExtensionCodePoint(septets[++i]));
        } else {
            AppendUtf8(text, kDefaultAlphabet[code]);
        }
    }
    return text;
}

std::string PackSeptets(std::string_view septets) {
    std::string octets;
    unsigned int bits = 0;
    int count = 0;
    for (char septet : septets) {
        // Fewer than 8 bits wait here before each septet, so `bits` holds 14 at most. "he" is
        // 0x68, 0x65: together 0x32E8, written as E8 and then, by the flush below, 32.
        bits |= (static_cast<unsigned char>(septet) & 0x7Fu) << count;
        count += 7;
        while (count >= 8) {
            octets += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    // The unused high bits of the last octet are zero. Seven septets leave seven such bits, which
    // look like another "@", so UnpackSeptets has to be told the count.
    if (count > 0)
        octets += static_cast<char>(bits & 0xFF);
    return octets;
}

std::string UnpackSeptets(std::string_view octets, std::size_t count, int skipBits) {
    std::string septets;
    for (std::size_t n = 0; n < count; ++n) {
        // A septet may straddle two octets, so two are joined before the shift. For E8 32 and n =
        // 1, bit 7 of 0x32E8 gives 0x65.
        const std::size_t bit = static_cast<std::size_t>(skipBits) + n * 7;
        const std::size_t byte = bit / 8;
        // Octets past the end read as zero: the result has `count` septets even when the input is
        // short.
        unsigned int value = byte < octets.size() ? static_cast<unsigned char>(octets[byte]) : 0;
        if (byte + 1 < octets.size())
            value |= static_cast<unsigned char>(octets[byte + 1]) << 8;
        septets += static_cast<char>((value >> (bit % 8)) & 0x7F);
    }
    return septets;
}
