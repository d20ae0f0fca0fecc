/*
 * Converts text between the UTF-8 kept inside and the bytes that a selected character set puts on
 * the line. EncodeText and DecodeText choose a pair of helpers by set; the GSM and HEX sets share
 * the septet helpers and differ in the hex digits around them. Encoding works one code point at a
 * time, so that a character the set lacks costs one "?" and not the whole text. Only CP437 goes
 * through iconv; the other sets use the sms helpers or a plain range check.
 */
#include "character_set.h"

#include <iconv.h>
#include <array>

#include "sms/hex_text.h"
#include "sms/gsm_alphabet.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

struct NamedSet {
    const char* name;
    CharacterSet set;
};
// Serves the lookup in both directions; CharacterSetList repeats the names by hand and has to be
// kept in step with it.
constexpr std::array kSets{NamedSet{"GSM", CharacterSet::Gsm}, NamedSet{"IRA", CharacterSet::Ira},
                           NamedSet{"PCCP437", CharacterSet::Pccp437},
                           NamedSet{"HEX", CharacterSet::Hex},
                           NamedSet{"UCS2", CharacterSet::Ucs2}};

// One code point through iconv; empty when the target cannot show it.
std::string Convert(const char* to, const char* from, std::string_view input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Four bytes for each input byte and four spare: a CP437 byte needs at most three in UTF-8, so
    // the output does not run out of room.
    std::string output(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const bool done = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    // Closed before the result is looked at, so that a failed conversion does not leak the
    // descriptor.
    iconv_close(cd);
    if (!done)
        return {};
    // iconv counts outLeft down as it writes; the difference is the length of the result.
    output.resize(output.size() - outLeft);
    return output;
}

// Code points of UTF-8; text that is not UTF-8 is read byte by byte, each byte standing for
// itself (as Latin-1 would), so that what came on the line is not lost.
std::u32string CodePoints(std::string_view utf8) {
    if (auto codePoints = sms::CodePointsOfUtf8(utf8))
        return *codePoints;
    return std::u32string(utf8.begin(), utf8.end());
}

// The septets of the text, one a byte; "?" for a character that the alphabet lacks.
std::string GsmSeptetsOf(std::string_view utf8) {
    std::string septets;
    for (char32_t c : CodePoints(utf8)) {
        // "?" can be added as it is because it has the same value, 0x3F, in the GSM alphabet as in
        // ASCII.
        if (!sms::AppendGsmSeptets(septets, std::u32string_view(&c, 1)))
            septets += '?';
    }
    return septets;
}

std::string Utf8OfGsmSeptets(std::string_view septets) {
    return sms::Utf8OfCodePoints(sms::TextOfGsmSeptets(septets));
}

std::string Cp437OfUtf8(std::string_view utf8) {
    std::string bytes;
    for (char32_t c : CodePoints(utf8)) {
        std::string one;
        sms::AppendUtf8(one, c);
        const std::string converted = Convert("CP437", "UTF-8", one);
        // Empty also when iconv does not offer the conversion at all; each character then becomes
        // "?".
        bytes += converted.empty() ? std::string("?") : converted;
    }
    return bytes;
}

std::string Utf8OfCp437(std::string_view bytes) {
    std::string text;
    // A byte that fails to convert adds nothing here, whereas Cp437OfUtf8 puts a "?".
    for (char byte : bytes) text += Convert("UTF-8", "CP437", std::string_view(&byte, 1));
    return text;
}

std::string IraOfUtf8(std::string_view utf8) {
    std::string text;
    for (char32_t c : CodePoints(utf8)) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
}

// UTF-16 big-endian, as UCS2 goes on the air (TS 23.038 7): beyond U+FFFF as surrogate pairs.
std::string Ucs2HexOfUtf8(std::string_view utf8) {
    // "A" becomes 0041, and U+1F600 becomes the pair D83DDE00.
    return HexOfBytes(sms::Ucs2OctetsOf(CodePoints(utf8)));
}

std::optional<std::string> Utf8OfUcs2Hex(std::string_view hex) {
    const auto units = BytesOfHex(hex);
    // BytesOfHex ensures whole octets, this whole code units: "004100" is valid hex but three
    // octets, and is refused.
    if (!units || units->size() % 2 != 0)
        return std::nullopt;
    return sms::Utf8OfCodePoints(sms::TextOfUcs2Octets(*units));
}

}  // namespace

// The match is exact and in upper case; "ucs2" finds nothing.
std::optional<CharacterSet> CharacterSetNamed(std::string_view name) {
    for (const auto& entry : kSets)
        if (name == entry.name)
            return entry.set;
    return std::nullopt;
}

const char* CharacterSetName(CharacterSet set) {
    for (const auto& entry : kSets)
        if (entry.set == set)
            return entry.name;
    // Each enumerator has its entry in kSets, so this is reached only by a value outside the
    // enumeration.
    return "GSM";
}

const char* CharacterSetList() {
    return R"(("GSM","IRA","PCCP437","HEX","UCS2"))";
}

// For "é" the sets give the byte 0x05 (GSM), "?" (IRA), the byte 0x82 (PCCP437), "05" (HEX) and
// "00E9" (UCS2).
std::string EncodeText(CharacterSet set, std::string_view utf8) {
    switch (set) {
        case CharacterSet::Gsm:
            return GsmSeptetsOf(utf8);
        case CharacterSet::Ira:
            return IraOfUtf8(utf8);
        case CharacterSet::Pccp437:
            return Cp437OfUtf8(utf8);
        case CharacterSet::Hex:
            return HexOfBytes(GsmSeptetsOf(utf8));
        case CharacterSet::Ucs2:
            return Ucs2HexOfUtf8(utf8);
    }
    return {};
}

// GSM, IRA and PCCP437 yield a text for whatever input; HEX and UCS2 can refuse theirs, so callers
// have to check the result.
std::optional<std::string> DecodeText(CharacterSet set, std::string_view text) {
    switch (set) {
        case CharacterSet::Gsm:
            return Utf8OfGsmSeptets(text);
        case CharacterSet::Ira:
            // The same function serves both ways, since IRA characters have the same bytes in
            // UTF-8; what is beyond 0x7F becomes "?".
            return IraOfUtf8(text);
        case CharacterSet::Pccp437:
            return Utf8OfCp437(text);
        case CharacterSet::Hex: {
            const auto septets = BytesOfHex(text);
            if (!septets)
                return std::nullopt;
            return Utf8OfGsmSeptets(*septets);
        }
        case CharacterSet::Ucs2:
            return Utf8OfUcs2Hex(text);
    }
    return std::nullopt;
}

std::string InGsmAlphabet(std::string_view utf8) {
    // Encodes and decodes again, so that the loss shows in the text: what became "?" on the way in
    // stays "?".
    return Utf8OfGsmSeptets(GsmSeptetsOf(utf8));
}

std::string HexOfBytes(std::string_view bytes) {
    return HexTextOfBytes(bytes);
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
    // The line's hex digits come in whole pairs; an odd count is malformed here.
    if (hex.size() % 2 != 0 || !IsHexText(hex))
        return std::nullopt;
    return BytesOfHexText(hex);
}
