/*
 * Turns a Timestamp into seven octets or text and reads it back from octets. TimestampOctetsOf
 * writes six pairs of swapped digits, year to second, then a zone octet that also holds the sign;
 * ReadTimestamp takes them apart and settles `valid` and `decimal`. RawText, ShownText and Iso8601
 * go by those flags and do not test the fields again, while ModemText and UtcSeconds work from the
 * fields alone.
 */
#include "sms/timestamp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sms {
namespace {

// Two decimal digits in one octet, the first in the low nibble.
char SwappedDigits(int value) {
    return static_cast<char>((value % 10) << 4 | (value / 10 % 10));
}

// The value of an octet's two digits; -1 when either is not decimal.
int ValueOfSwapped(unsigned char octet) {
    const int first = octet & 0x0F;
    const int second = octet >> 4;
    return first > 9 || second > 9 ? -1 : first * 10 + second;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // March to July have 153 days; the rounding spreads the months of 30 and 31, so 1 March gives
    // 0 and 1 April (153 + 2) / 5 = 31.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// The largest zone of any place: UTC+14, in quarter hours.
constexpr int kWidestZoneQuarters = 14 * 4;

}  // namespace

bool Timestamp::InRange() const {
    // The month is tested first because DaysIn indexes its table with it; && stops before month 0
    // or 13 gets there.
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(year, month) && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
           std::abs(zoneQuarters) <= kWidestZoneQuarters;
}

std::string Timestamp::RawText() const {
    return !valid && decimal ? ModemText() : std::string();
}

std::string Timestamp::ShownText() const {
    if (valid)
        return ModemText();
    return decimal ? ModemText() + " (not a valid time)" : std::string();
}

std::string Timestamp::Iso8601() const {
    if (!valid)
        return {};
    // The sign is printed apart from the amount: -2 quarters are -30 minutes, and -30 / 60 is 0,
    // which would lose it.
    const int zoneMinutes = std::abs(zoneQuarters) * 15;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year, month, day,
                  hour, minute, second, zoneQuarters < 0 ? '-' : '+', zoneMinutes / 60,
                  zoneMinutes % 60);
    return text;
}

std::string Timestamp::ModemText() const {
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", year % 100, month, day,
                  hour, minute, second, zoneQuarters < 0 ? '-' : '+', std::abs(zoneQuarters));
    return text;
}

std::int64_t Timestamp::UtcSeconds() const {
    const std::int64_t local =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return local - zoneQuarters * 15 * 60;
}

std::string TimestampOctetsOf(const Timestamp& t) {
    std::string octets;
    for (const int value : {t.year % 100, t.month, t.day, t.hour, t.minute, t.second})
        octets += SwappedDigits(value);
    // Beside the sign the tens digit has three bits, so 79 is the most that fits: 0x97, or 0x9F
    // when negative.
    const int quarters = std::min(std::abs(t.zoneQuarters), 79);  // the sign takes bit 3
    octets += static_cast<char>(SwappedDigits(quarters) | (t.zoneQuarters < 0 ? 0x08 : 0));
    return octets;
}

Timestamp ReadTimestamp(std::string_view octets) {
    int values[6];
    for (int i = 0; i < 6; ++i) values[i] = ValueOfSwapped(static_cast<unsigned char>(octets[i]));
    const auto zoneOctet = static_cast<unsigned char>(octets[6]);
    // Without the mask a zone of -4, octet 0x48, would read as 84 instead of 4.
    const int quarters = ValueOfSwapped(zoneOctet & 0xF7);  // bit 3 is the sign
    const Timestamp notDecimal{0, 0, 0, 0, 0, 0, 0, false, false};
    for (const int value : values)
        if (value < 0)
            return notDecimal;
    if (quarters < 0)
        return notDecimal;
    Timestamp t;
    t.year = values[0] + (values[0] >= 90 ? 1900 : 2000);
    t.month = values[1];
    t.day = values[2];
    t.hour = values[3];
    t.minute = values[4];
    t.second = values[5];
    t.zoneQuarters = zoneOctet & 0x08 ? -quarters : quarters;
    // `decimal` stays true here, so a stamp out of range keeps its fields for RawText and
    // ShownText.
    t.valid = t.InRange();
    return t;
}

}  // namespace sms
