#pragma once

#include <optional>
#include <string>
#include <string_view>

// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038 6.2.1).

// The septets of UTF-8 text, one per byte; an extension character is ESC (0x1B) and its code.
// A character outside the alphabet becomes "?".
std::string GsmSeptetsOfUtf8(std::string_view text);
// UTF-8 text of septets (one per byte, values 0 to 127).
std::string Utf8OfGsmSeptets(std::string_view septets);

// TS 23.038 6.1.2.1: septets packed into octets, least significant bit first.
std::string PackSeptets(std::string_view septets);
std::string UnpackSeptets(std::string_view octets, std::size_t count, int skipBits = 0);
