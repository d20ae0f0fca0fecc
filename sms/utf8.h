#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sms/result.h"

namespace sms {

// UTF-8 to code points and back: the text that enters and leaves the coding.

// The code points of well-formed UTF-8; overlong forms, surrogates, values above U+10FFFF and
// cut sequences are refused with the byte offset where they start.
Result<std::u32string> CodePointsOfUtf8(std::string_view text);

void AppendUtf8(std::string& text, char32_t codePoint);
std::string Utf8OfCodePoints(std::u32string_view codePoints);

// Put where a code could not be read.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace sms
