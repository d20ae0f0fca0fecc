#pragma once

#include <string>
#include <string_view>

// A field with its tabs, line ends and backslashes escaped, so that an item stays one line.
std::string EscapedField(std::string_view text);
