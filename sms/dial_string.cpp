/*
 * Checks numbers for dialling and strips written separators; the stripping judges nothing, so its
 * result still has to pass IsDialString.
 */
#include "sms/dial_string.h"

#include <algorithm>

bool IsDialString(std::string_view number) {
    if (number.starts_with('+'))
        number.remove_prefix(1);
    // A lone "+" is empty by now and must be refused here, as all_of holds for an empty range.
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string DialStringOfWritten(std::string_view written) {
    std::string number;
    for (const char c : written)
        if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')')
            number += c;
    return number;
}
