#include "submission_checks.h"

#include <algorithm>

#include "hex_text.h"

namespace {
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

bool IsDialString(std::string_view number) {
    if (number.starts_with('+'))
        number.remove_prefix(1);
    return AllDigits(number);
}

bool IsPduDestination(std::string_view number) {
    return number.size() == 10 && AllDigits(number);
}

bool IsSendableText(std::string_view text) {
    return text.find(kCtrlZ) == std::string_view::npos &&
           text.find(kEscape) == std::string_view::npos;
}

bool IsPduUserData(std::string_view hexDigits) {
    return hexDigits.size() % 2 == 0 && hexDigits.size() <= 2 * kMostUserDataOctets &&
           IsHexText(hexDigits);
}
