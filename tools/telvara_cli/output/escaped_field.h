#pragma once

#include <string>
#include <string_view>

// A field of plain output: tabs, line ends, backslashes, every other control, DEL, C1 controls,
// the bidirectional overrides and isolates and bytes that are not UTF-8 as visible escapes
// (sms/visible_text.h), so that an item stays one line and a text cannot drive the terminal.
std::string EscapedField(std::string_view text);
