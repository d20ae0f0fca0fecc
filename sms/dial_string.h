#pragma once

#include <string_view>

// An optional "+" and one or more digits: a number that may follow "AT+CMGS=" and that an
// address field carries as digits.
bool IsDialString(std::string_view number);
