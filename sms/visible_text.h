#pragma once

#include <string>
#include <string_view>

namespace sms {

// Text from outside (a message, a sender, a modem's line) shown so that it can neither drive a
// terminal nor turn a layout around: each C0 and C1 control, DEL, bidirectional override and
// isolate (U+202A to U+202E, U+2066 to U+2069), and each byte that is not part of well-formed
// UTF-8, becomes a visible escape:
//
//   \t \n \r \e        tab, line feed, carriage return, escape
//   \x00 ... \x1f \x7f the other C0 controls and DEL
//   \u0080 ... \u009f  C1 controls
//   \u202a ... \u2069  the overrides and isolates
//   \xhh               a byte that is not UTF-8 (hh from 80 to ff)
//
// Every other character stays as it is, U+FEFF too. With `Backslash::Doubled` a backslash
// becomes "\\", so that the escapes cannot be mistaken for text that holds them.
enum class Backslash { Kept, Doubled };
std::string VisibleText(std::string_view utf8, Backslash backslash = Backslash::Kept);

// True when `c` is one of the characters that VisibleText escapes.
bool NeedsVisibleEscape(char32_t c);

}  // namespace sms
