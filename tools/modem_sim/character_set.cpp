#include "character_set.h"

#include <iconv.h>
#include <array>

#include "gsm_alphabet.h"
#include "hex_text.h"
#include "utf8.h"

namespace {

struct NamedSet {
    const char* name;
    CharacterSet set;
};
constexpr std::array kSets{NamedSet{"GSM", CharacterSet::Gsm}, NamedSet{"IRA", CharacterSet::Ira},
                           NamedSet{"PCCP437", CharacterSet::Pccp437},
                           NamedSet{"HEX", CharacterSet::Hex},
                           NamedSet{"UCS2", CharacterSet::Ucs2}};

// One code point through iconv; empty when the target cannot show it.
std::string Convert(const char* to, const char* from, std::string_view input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string output(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const bool done = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!done)
        return {};
    output.resize(output.size() - outLeft);
    return output;
}

std::string Cp437OfUtf8(std::string_view utf8) {
    std::string bytes;
    for (char32_t c : CodePointsOfUtf8(utf8)) {
        std::string one;
        AppendUtf8(one, c);
        const std::string converted = Convert("CP437", "UTF-8", one);
        bytes += converted.empty() ? std::string("?") : converted;
    }
    return bytes;
}

std::string Utf8OfCp437(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) text += Convert("UTF-8", "CP437", std::string_view(&byte, 1));
    return text;
}

std::string IraOfUtf8(std::string_view utf8) {
    std::string text;
    for (char32_t c : CodePointsOfUtf8(utf8)) text += c < 0x80 ? static_cast<char>(c) : '?';
    return text;
}

std::string Ucs2HexOfUtf8(std::string_view utf8) {
    std::string units;
    for (char32_t c : CodePointsOfUtf8(utf8)) {
        const char32_t unit = c > 0xFFFF ? U'?' : c;
        units += static_cast<char>(unit >> 8);
        units += static_cast<char>(unit & 0xFF);
    }
    return HexOfBytes(units);
}

std::optional<std::string> Utf8OfUcs2Hex(std::string_view hex) {
    const auto units = BytesOfHex(hex);
    if (!units || units->size() % 2 != 0)
        return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < units->size(); i += 2) {
        AppendUtf8(text, (static_cast<unsigned char>((*units)[i]) << 8) |
                             static_cast<unsigned char>((*units)[i + 1]));
    }
    return text;
}

}  // namespace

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
    return "GSM";
}

const char* CharacterSetList() {
    return R"(("GSM","IRA","PCCP437","HEX","UCS2"))";
}

std::string EncodeText(CharacterSet set, std::string_view utf8) {
    switch (set) {
        case CharacterSet::Gsm:
            return GsmSeptetsOfUtf8(utf8);
        case CharacterSet::Ira:
            return IraOfUtf8(utf8);
        case CharacterSet::Pccp437:
            return Cp437OfUtf8(utf8);
        case CharacterSet::Hex:
            return HexOfBytes(GsmSeptetsOfUtf8(utf8));
        case CharacterSet::Ucs2:
            return Ucs2HexOfUtf8(utf8);
    }
    return {};
}

std::optional<std::string> DecodeText(CharacterSet set, std::string_view text) {
    switch (set) {
        case CharacterSet::Gsm:
            return Utf8OfGsmSeptets(text);
        case CharacterSet::Ira:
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

std::string HexOfBytes(std::string_view bytes) {
    return HexTextOfBytes(bytes);
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
    // The line's hex digits come in whole pairs; an odd count is malformed here.
    if (hex.size() % 2 != 0 || !IsHexText(hex))
        return std::nullopt;
    return BytesOfHexText(hex);
}
