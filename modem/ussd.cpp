#include "ussd.h"

#include <algorithm>

#include "sms/hex_text.h"
#include "sms/gsm_alphabet.h"
#include "sms/septets.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

constexpr std::size_t kMostCodeCharacters = 160;
constexpr unsigned char kCarriageReturn = 0x0D;

enum class UssdAlphabet { Gsm7, Data8, Ucs2 };

// TS 23.038 5, the coding of cell broadcast and USSD data.
UssdAlphabet AlphabetOf(int dcs) {
    const auto byBits = [](int bits) {
        return bits == 1   ? UssdAlphabet::Data8
               : bits == 2 ? UssdAlphabet::Ucs2
                           : UssdAlphabet::Gsm7;
    };
    if (dcs == 0x11)
        return UssdAlphabet::Ucs2;  // UCS2 after a two-character language
    if ((dcs & 0xC0) == 0x40 || (dcs & 0xF0) == 0x90)
        return byBits((dcs >> 2) & 3);
    if ((dcs & 0xF0) == 0xF0)
        return (dcs & 0x04) ? UssdAlphabet::Data8 : UssdAlphabet::Gsm7;
    return UssdAlphabet::Gsm7;  // the language groups, and reserved codings (TS 23.038 5)
}

// Septets that read as text: letters, digits, blanks, line ends and the punctuation that the
// GSM alphabet shares with ASCII.
bool Readable(unsigned char septet) {
    return septet == '\n' || septet == '\r' ||
           (septet >= 0x20 && septet <= 0x3F && septet != 0x24) ||
           (septet >= 'A' && septet <= 'Z') || (septet >= 'a' && septet <= 'z');
}

// Hex digits of packed septets, as some modems give a 7-bit answer whatever the character set;
// none when the text is no such thing. A plain text made of hex digits alone ("1234") is told
// apart by what its unpacking would read: mostly signs that no text is made of.
std::optional<std::string> PackedSeptets(std::string_view str) {
    if (str.size() < 2 || str.size() % 2 != 0 || !IsHexText(str))
        return std::nullopt;
    const std::string octets = *BytesOfHexText(str);
    std::string septets = *sms::UnpackSeptets(octets, octets.size() * 8 / 7);
    // Seven spare bits at the end are a CR (TS 23.038 6.1.2.3.1).
    if (septets.size() % 8 == 0 && static_cast<unsigned char>(septets.back()) == kCarriageReturn)
        septets.pop_back();
    const auto readable = std::count_if(septets.begin(), septets.end(), [](char s) {
        return Readable(static_cast<unsigned char>(s));
    });
    if (septets.empty() || static_cast<std::size_t>(readable) * 10 < septets.size() * 9)
        return std::nullopt;
    return septets;
}

struct Decoded {
    std::string text;
    bool bytesAsHex = false;
};

Decoded BytesAsHex(std::string_view str) {
    return {HexTextOfBytes(str), true};
}

Decoded Gsm7Text(std::string_view str) {
    if (auto septets = PackedSeptets(str))
        return {sms::Utf8OfCodePoints(sms::TextOfGsmSeptets(*septets))};
    // In the "GSM" character set, one septet a byte; a modem that gives another set anyway
    // gives ASCII or UTF-8, kept as they are.
    const bool septetBytes = std::all_of(
        str.begin(), str.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (septetBytes)
        return {sms::Utf8OfCodePoints(sms::TextOfGsmSeptets(str))};
    if (sms::CodePointsOfUtf8(str))
        return {std::string(str)};
    return BytesAsHex(str);
}

Decoded TextOf(std::string_view str, int dcs) {
    const bool hexOctets = IsHexText(str) && str.size() % 2 == 0;
    switch (AlphabetOf(dcs)) {
        case UssdAlphabet::Ucs2:
            if (hexOctets && str.size() % 4 == 0)
                return {sms::Utf8OfCodePoints(sms::TextOfUcs2Octets(*BytesOfHexText(str)))};
            return BytesAsHex(str);
        case UssdAlphabet::Data8:
            // Hex digits, as 8-bit messages are shown; bytes as they came are made so.
            return hexOctets ? Decoded{std::string(str)} : BytesAsHex(str);
        case UssdAlphabet::Gsm7:
            break;
    }
    return Gsm7Text(str);
}

std::optional<int> SmallNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(std::string(text));
}

}  // namespace

bool IsUssdCode(std::string_view code) {
    return !code.empty() && code.size() <= kMostCodeCharacters &&
           std::all_of(code.begin(), code.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; });
}

std::string UssdCommand(std::string_view code) {
    return "AT+CUSD=1,\"" + std::string(code) + "\",15";
}

std::optional<UssdAnswer> CutUssdAnswer(std::string_view line) {
    constexpr std::string_view kPrefix = "+CUSD:";
    if (!line.starts_with(kPrefix))
        return std::nullopt;
    line.remove_prefix(kPrefix.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // The text runs from its first quote to the last one: it may hold commas and quotes.
    const auto open = line.find('"');
    const auto close = line.rfind('"');
    const auto status = SmallNumber(line.substr(0, std::min(line.find(','), line.size())));
    if (!status || *status > 5)
        return std::nullopt;
    UssdAnswer answer{static_cast<UssdStatus>(*status), std::nullopt};
    if (open == std::string_view::npos)
        return answer;
    if (close == open)
        return std::nullopt;
    std::optional<int> dcs = 15;
    std::string_view after = line.substr(close + 1);
    if (after.find(',') != std::string_view::npos)
        dcs = SmallNumber(after.substr(after.find(',') + 1));
    if (!dcs || *dcs > 255)
        return std::nullopt;
    auto decoded = TextOf(line.substr(open + 1, close - open - 1), *dcs);
    answer.text = std::move(decoded.text);
    answer.bytesAsHex = decoded.bytesAsHex;
    return answer;
}
