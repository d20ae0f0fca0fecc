#pragma once

#include <string>
#include <string_view>
#include <vector>

// Code points of UTF-8 text; a malformed byte stands for itself (as Latin-1 would).
std::vector<char32_t> CodePointsOfUtf8(std::string_view text);
void AppendUtf8(std::string& text, char32_t codePoint);
std::string Utf8OfCodePoints(const std::vector<char32_t>& codePoints);
