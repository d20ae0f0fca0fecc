#pragma once

#include <optional>
#include <string>
#include <string_view>

// Hex text of bytes: each byte as two hex digits, high nibble first, no separators.

// Upper-case hex text of the bytes.
std::string HexTextOfBytes(std::string_view bytes);
// True when every character is a hex digit, of either case.
bool IsHexText(std::string_view text);
// The bytes of a hex text, a pair per byte; a single last digit makes a byte of its own
// (0 to 15). Empty when a character is not a hex digit.
std::optional<std::string> BytesOfHexText(std::string_view text);
