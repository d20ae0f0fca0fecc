/*
 * Checks on destination, text and user data that look only at the characters given and change
 * nothing.
 */
#include "submission_checks.h"

#include "sms/hex_text.h"

bool IsPduDestination(std::string_view number) {
    return number.size() == 10 && !number.starts_with('+') && IsDialString(number);
}

bool IsSendableText(std::string_view text) {
    return text.find(kCtrlZ) == std::string_view::npos &&
           text.find(kEscape) == std::string_view::npos;
}

// Two digits make an octet, so an odd count is refused.
bool IsPduUserData(std::string_view hexDigits) {
    return hexDigits.size() % 2 == 0 && hexDigits.size() <= 2 * kMostUserDataOctets &&
           IsHexText(hexDigits);
}
