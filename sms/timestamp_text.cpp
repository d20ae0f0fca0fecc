#include "sms/timestamp_text.h"

namespace sms {
namespace {

constexpr std::string_view kShape = "00/00/00,00:00:00+00";

// The two decimal digits at `at`; -1 when either is not a digit.
int TwoDigits(std::string_view text, std::size_t at) {
    const char high = text[at];
    const char low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9')
        return -1;
    return (high - '0') * 10 + (low - '0');
}

bool SeparatorsFit(std::string_view text) {
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const char expected = kShape[i];
        if (expected == '+' ? text[i] != '+' && text[i] != '-'
                            : expected != '0' && text[i] != expected)
            return false;
    }
    return true;
}

}  // namespace

Timestamp TimestampOfModemText(std::string_view text) {
    const Timestamp invalid{0, 0, 0, 0, 0, 0, 0, false, false};
    if (text.size() != kShape.size() || !SeparatorsFit(text))
        return invalid;
    int values[7];
    for (std::size_t i = 0; i < 7; ++i) {
        values[i] = TwoDigits(text, i * 3);
        if (values[i] < 0)
            return invalid;
    }
    const auto& [yy, month, day, hour, minute, second, quarters] = values;
    // As ReadTimestamp reads the two digits of the year, and with the same ranges.
    const int year = yy + (yy >= 90 ? 1900 : 2000);
    const Timestamp t{
        year, month, day, hour, minute, second, text[17] == '-' ? -quarters : quarters, true};
    return t.InRange() ? t : invalid;
}

}  // namespace sms
