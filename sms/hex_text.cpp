/*
 * Converts bytes to hex text and back, with one digit lookup shared by the check and the decoding.
 * BytesOfHexText checks the whole text first, so the lookup cannot give -1 inside its loop.
 */
#include "sms/hex_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string HexTextOfBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    // Taken as unsigned char, since a negative char would index before the start of kHexDigits.
    for (const unsigned char byte : bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

bool IsHexText(std::string_view text) {
    for (const char c : text)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

std::optional<std::string> BytesOfHexText(std::string_view text) {
    if (!IsHexText(text))
        return std::nullopt;
    std::string bytes;
    // Rounded up for a single last digit: "ABC" gives the two bytes 0xAB and 0x0C.
    bytes.reserve((text.size() + 1) / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = HexDigitValue(text[i]);
        if (i + 1 < text.size())
            value = value * 16 + HexDigitValue(text[i + 1]);
        bytes += static_cast<char>(value);
    }
    return bytes;
}
