/*
 * Converts between Unicode text and GSM septets by way of tables built at compile time. For
 * encoding, AppendGsmSeptets asks GsmFormOf for each character, which tries the Latin lookup, then
 * the extension table, then the Greek range. Decoding indexes the default table directly and turns
 * to the extension table only after an escape.
 */
#include "sms/gsm_alphabet.h"

#include <array>

namespace sms {
namespace {

// TS 23.038 6.2.1, by septet value; 0x1B is the escape, shown alone as a no-break space.
constexpr std::array<char32_t, 128> kDefaultTable{
    U'@',  U'£',      U'$', U'¥', U'è', U'é', U'ù', U'ì', U'ò', U'Ç', U'\n', U'Ø', U'ø',
    U'\r', U'Å',      U'å', U'Δ', U'_', U'Φ', U'Γ', U'Λ', U'Ω', U'Π', U'Ψ',  U'Σ', U'Θ',
    U'Ξ',  U'\u00A0', U'Æ', U'æ', U'ß', U'É', U' ', U'!', U'"', U'#', U'¤',  U'%', U'&',
    U'\'', U'(',      U')', U'*', U'+', U',', U'-', U'.', U'/', U'0', U'1',  U'2', U'3',
    U'4',  U'5',      U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>',  U'?', U'¡',
    U'A',  U'B',      U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K',  U'L', U'M',
    U'N',  U'O',      U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X',  U'Y', U'Z',
    U'Ä',  U'Ö',      U'Ñ', U'Ü', U'§', U'¿', U'a', U'b', U'c', U'd', U'e',  U'f', U'g',
    U'h',  U'i',      U'j', U'k', U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's', U't',
    U'u',  U'v',      U'w', U'x', U'y', U'z', U'ä', U'ö', U'ñ', U'ü', U'à'};

// An entry dropped or doubled earlier in the table would shift the characters checked here.
static_assert(kDefaultTable[0x1B] == U'\u00A0' && kDefaultTable[0x7F] == U'à');

struct Extension {
    unsigned char code;
    char32_t c;
};

// TS 23.038 6.2.1.1: the characters reached through the escape.
constexpr std::array kExtensionTable{
    Extension{0x0A, U'\f'}, Extension{0x14, U'^'}, Extension{0x28, U'{'}, Extension{0x29, U'}'},
    Extension{0x2F, U'\\'}, Extension{0x3C, U'['}, Extension{0x3D, U'~'}, Extension{0x3E, U']'},
    Extension{0x40, U'|'},  Extension{0x65, U'€'},
};

constexpr char32_t kNoBreakSpace = kDefaultTable[kGsmEscape];
// Septets end at 0x7F, so 0xFF is free to mark a code point without a one-septet form.
constexpr unsigned char kNone = 0xFF;

// Septet of each code point below U+0100 that has a one-septet form; the Greek capitals and
// the extension characters are searched.
constexpr std::array<unsigned char, 256> LatinSeptets() {
    std::array<unsigned char, 256> septets{};
    septets.fill(kNone);
    // The escape is skipped, so U+00A0 gets no septet although the table shows it at 0x1B.
    for (unsigned char s = 0; s < kDefaultTable.size(); ++s)
        if (s != kGsmEscape && kDefaultTable[s] < 256)
            septets[kDefaultTable[s]] = s;
    return septets;
}
constexpr auto kLatinSeptets = LatinSeptets();

GsmForm One(unsigned char septet) {
    return GsmForm{1, {septet, 0}};
}

}  // namespace

GsmForm GsmFormOf(char32_t c) {
    if (c < kLatinSeptets.size() && kLatinSeptets[c] != kNone)
        return One(kLatinSeptets[c]);
    // "[" has kNone in the Latin lookup and is found here as 0x1B 0x3C; the euro sign, above
    // U+00FF, is found here too.
    for (const auto& extension : kExtensionTable)
        if (extension.c == c)
            return GsmForm{2, {kGsmEscape, extension.code}};
    // The default table's characters from U+0100 up all lie between 0x10 and 0x1F, so these
    // sixteen entries are enough to search.
    if (c >= 0x100)
        for (unsigned char s = 0x10; s < 0x20; ++s)
            if (kDefaultTable[s] == c && s != kGsmEscape)
                return One(s);
    return {};
}

bool AppendGsmSeptets(std::string& septets, std::u32string_view text) {
    for (const char32_t c : text) {
        const GsmForm form = GsmFormOf(c);
        // Septets of the characters before this one stay in the string; a caller that wants all or
        // nothing must cut it back.
        if (form.count == 0)
            return false;
        septets.append(reinterpret_cast<const char*>(form.septets), form.count);
    }
    return true;
}

std::u32string TextOfGsmSeptets(std::string_view septets) {
    std::u32string text;
    text.reserve(septets.size());
    for (std::size_t i = 0; i < septets.size(); ++i) {
        // Bit 7 is dropped, so every byte value is a valid index into the 128 entries.
        const unsigned char s = septets[i] & 0x7F;
        if (s != kGsmEscape) {
            text += kDefaultTable[s];
            continue;
        }
        if (i + 1 == septets.size()) {
            text += kNoBreakSpace;
            break;
        }
        // The escape and its code are consumed together: 0x1B 0x65 gives the euro sign, while 0x1B
        // 0x41 finds no extension and gives "A".
        const unsigned char code = septets[++i] & 0x7F;
        char32_t shown = code == kGsmEscape ? U' ' : kDefaultTable[code];
        for (const auto& extension : kExtensionTable)
            if (extension.code == code)
                shown = extension.c;
        text += shown;
    }
    return text;
}

}  // namespace sms
