/*
 * Keeps a settable clock as a distance from the computer's UTC, so that nothing has to tick.
 * Reading adds that distance to the present time; setting subtracts the present time from the time
 * typed. The zone is a label carried beside it: it is printed and parsed but never shifts the
 * hours.
 */
#include "modem_clock.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Two decimal digits at `pos`, or -1.
int TwoDigits(const std::string& text, std::size_t pos) {
    // The length is tested first, so a short text gives -1 and is not read past its end.
    if (pos + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])) ||
        !std::isdigit(static_cast<unsigned char>(text[pos + 1])))
        return -1;
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

// Reads up to index 14, so the caller must have checked the length first.
bool SeparatorsAt(const std::string& text) {
    return text[2] == '/' && text[5] == '/' && text[8] == ',' && text[11] == ':' && text[14] == ':';
}

}  // namespace

// At UTC+2 the offset is 7200 seconds and the zone 7200 / 900 = 8 quarters. Both are fixed at the
// call, so a later change to summer time does not move them.
ModemClock ComputerClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {std::chrono::seconds(local.tm_gmtoff), static_cast<int>(local.tm_gmtoff / 900)};
}

std::string ClockText(const ModemClock& clock) {
    // The offset already holds the local shift, so the sum is broken down as UTC; localtime_r
    // would add the computer's zone a second time.
    const std::time_t shown = std::time(nullptr) + clock.offset.count();
    std::tm fields{};
    gmtime_r(&shown, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", fields.tm_year % 100,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                  clock.zoneQuarters < 0 ? '-' : '+', std::abs(clock.zoneQuarters));
    return text;
}

std::optional<ModemClock> ClockOfText(const std::string& text, bool zoneRequired,
                                      const ModemClock& current) {
    // The form without a zone has 17 characters; sign and two digits make it 20.
    const bool zoned = text.size() == 20 && (text[17] == '+' || text[17] == '-');
    if (!(zoned || (text.size() == 17 && !zoneRequired)) || !SeparatorsAt(text))
        return std::nullopt;
    int value[6];
    // Each field is two digits and a separator, so the fields start at 0, 3, 6, 9, 12 and 15.
    for (int i = 0; i < 6; ++i) value[i] = TwoDigits(text, i * 3);
    const int zone = zoned ? TwoDigits(text, 18) : 0;
    // A field that is not two digits came back as -1 and fails its lower limit here.
    if (value[0] < 0 || value[1] < 1 || value[1] > 12 || value[2] < 1 || value[2] > 31 ||
        value[3] < 0 || value[3] > 23 || value[4] < 0 || value[4] > 59 || value[5] < 0 ||
        value[5] > 59 || zone < 0 || zone > 56)
        return std::nullopt;
    std::tm fields{};
    // tm_year counts from 1900, so 24 becomes 124, the year 2024.
    fields.tm_year = value[0] + 100;
    fields.tm_mon = value[1] - 1;
    fields.tm_mday = value[2];
    fields.tm_hour = value[3];
    fields.tm_min = value[4];
    fields.tm_sec = value[5];
    // Set to 16:00 while UTC is 12:00, the offset is 14400 seconds, whatever zone was typed.
    ModemClock clock{std::chrono::seconds(timegm(&fields) - std::time(nullptr)),
                     zoned ? (text[17] == '-' ? -zone : zone) : current.zoneQuarters};
    return clock;
}
