#pragma once

#include <string>
#include <string_view>

// An optional "+" and one or more digits: a number that may follow "AT+CMGS=" and that an
// address field carries as digits.
bool IsDialString(std::string_view number);

// A number as people write it, "555-123-0002", "+1 (555) 123.0002", without the blanks,
// dashes, dots and brackets that set its digits apart; anything else stays for IsDialString
// to refuse.
std::string DialStringOfWritten(std::string_view written);
