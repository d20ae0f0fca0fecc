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
    bool valid = true;     // false when a digit was not decimal; the fields are then zero

    bool operator==(const Timestamp&) const = default;

    // "2024-03-09T12:36:21+01:00"; empty when not valid.
    std::string Iso8601() const;
    // As text mode shows it: "24/03/09,12:36:21+04" (zone in quarter hours).
    std::string ModemText() const;
    // Seconds since 1970 in UTC, for ordering stamps of different zones.
    std::int64_t UtcSeconds() const;
};

inline constexpr std::size_t kTimestampOctets = 7;

std::string TimestampOctetsOf(const Timestamp& timestamp);
// `octets` holds at least seven octets.
Timestamp ReadTimestamp(std::string_view octets);

}  // namespace sms
