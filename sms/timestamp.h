#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sms {

// TP-Service-Centre-Time-Stamp and TP-Discharge-Time (TS 23.040 9.2.3.11): local time in
// semi-octets and the zone in quarter hours, signed.
struct Timestamp {
    int year = 2000;  // two digits on the air: 90 to 99 are read as 199x, the rest as 20xx
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zoneQuarters = 0;  // local time minus UTC, in quarter hours
    // False when the stamp names no time: a digit not decimal (the fields are then zero and
    // `decimal` false) or a value out of range (the fields are as read: month 13, minute 60,
    // a zone beyond 14 hours).
    bool valid = true;
    bool decimal = true;

    bool operator==(const Timestamp&) const = default;

    // Month 1 to 12, a day of that month, 00:00:00 to 23:59:59, a zone within 14 hours.
    bool InRange() const;
    // The stamp as read, in ModemText's form, when it names no time but its digits are
    // decimal; empty otherwise.
    std::string RawText() const;
    // As a line shows it: ModemText, or the stamp as read marked "(not a valid time)"; empty
    // for one whose digits are not decimal.
    std::string ShownText() const;

    // "2024-03-09T12:36:21+01:00"; empty when not valid.
    std::string Iso8601() const;
    // As text mode shows it: "24/03/09,12:36:21+04" (zone in quarter hours).
    std::string ModemText() const;
    // Seconds since 1970 in UTC, for ordering stamps of different zones.
    std::int64_t UtcSeconds() const;
};

inline constexpr std::size_t kTimestampOctets = 7;

std::string TimestampOctetsOf(const Timestamp& timestamp);
// `octets` holds at least seven octets. A stamp out of range is read as it stands, not valid.
Timestamp ReadTimestamp(std::string_view octets);

}  // namespace sms
