#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Code page 437, the bytes of the modem's "PCCP437" character set, to and from UTF-8.

// The bytes of UTF-8 text; none when a character has no place in code page 437 (or iconv has
// no tables), and `failedAt` then gives the offset of that character in `utf8`.
std::optional<std::string> Cp437OfUtf8(std::string_view utf8, std::size_t* failedAt = nullptr);
// The UTF-8 text of the bytes; none only without iconv's tables.
std::optional<std::string> Utf8OfCp437(std::string_view bytes);
