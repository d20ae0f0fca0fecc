#pragma once

#include <string_view>

// What caller text may go into a command line: nothing in it may end the command, close its
// quotes or begin another command.

// "yy/MM/dd,hh:mm:ss", optionally followed by a zone of a sign and two digits, as AT+CCLK
// takes it (TS 27.007 8.15).
bool IsModemClock(std::string_view clock);
// A character set's name (TS 27.007 5.5): letters, digits and "-", as "PCCP437" or "8859-1".
bool IsCharacterSetName(std::string_view name);
// One command line: no CR or LF, which would end it and let the rest run as another.
bool IsOneCommandLine(std::string_view command);
