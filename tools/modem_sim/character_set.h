#pragma once

#include <optional>
#include <string>
#include <string_view>

// The TE character sets of AT+CSCS (3GPP TS 27.007 5.5) that the simulator knows. Text is
// kept as UTF-8 inside; these convert it for the line and back.
enum class CharacterSet { Gsm, Ira, Pccp437, Hex, Ucs2 };

std::optional<CharacterSet> CharacterSetNamed(std::string_view name);
const char* CharacterSetName(CharacterSet set);
const char* CharacterSetList();  // for AT+CSCS=?

// UTF-8 text as the set writes it. HEX shows the GSM septets as hex digits, UCS2 the UTF-16
// code units; what a set cannot show becomes "?".
std::string EncodeText(CharacterSet set, std::string_view utf8);
// Text from the line in the set, as UTF-8; empty when it is not valid in the set (HEX and
// UCS2 need whole hex digit groups).
std::optional<std::string> DecodeText(CharacterSet set, std::string_view text);

// The text as the 7-bit alphabet carries it: "?" for each character that the alphabet lacks.
std::string InGsmAlphabet(std::string_view utf8);

// Upper-case hex digits of bytes, and bytes of hex digits (empty when malformed or odd).
std::string HexOfBytes(std::string_view bytes);
std::optional<std::string> BytesOfHex(std::string_view hex);
