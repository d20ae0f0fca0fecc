// Time stamps as text mode writes them and as PDUs hold them, read into the coding's form.
#include <gtest/gtest.h>

#include "sms/timestamp.h"
#include "sms/timestamp_text.h"

namespace {

// One row for the reader of modem text: the stamp as it arrives and the ISO form expected of it.
// An empty iso stands for refusal, so good and bad input share one table.
struct StampCase {
    const char* name;
    const char* text;
    const char* iso;  // empty: not valid
};

class ModemTextStamp : public ::testing::TestWithParam<StampCase> {};

// A stamp that could not be read gives an empty Iso8601, so this single comparison checks both the
// conversion and the refusal.
TEST_P(ModemTextStamp, ReadsAsIso8601) {
    EXPECT_EQ(sms::TimestampOfModemText(GetParam().text).Iso8601(), GetParam().iso);
}

// The signed number after the time counts quarter hours from UTC: -20 is 20 × 15 minutes, or
// -05:00, and +22 is +05:30. Two-digit years split between centuries, 07 giving 2007 and 99 giving
// 1999. The zone is required: the same stamp without it is not valid.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemTextStamp,
    ::testing::Values(
        StampCase{"ZoneWestInQuarters", "07/04/30,14:05:09-20", "2007-04-30T14:05:09-05:00"},
        StampCase{"ZoneEastWithQuarter", "24/03/09,12:36:21+22", "2024-03-09T12:36:21+05:30"},
        StampCase{"UtcAsPlus", "24/12/31,23:59:59+00", "2024-12-31T23:59:59+00:00"},
        StampCase{"NinetiesAsLastCentury", "99/01/02,03:04:05+04", "1999-01-02T03:04:05+01:00"},
        StampCase{"WithoutZone", "07/04/30,14:05:09", ""},
        StampCase{"MonthThirteen", "07/13/30,14:05:09+00", ""},
        StampCase{"HourTwentyFour", "07/04/30,24:05:09+00", ""},
        StampCase{"NotADigit", "07/04/3x,14:05:09+00", ""},
        StampCase{"WrongSeparator", "07-04-30,14:05:09+00", ""}, StampCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// UtcSeconds takes the zone into account. By clock digits alone 14:05:09 would sort before
// 19:00:00, but five hours west it is 19:05:09 UTC.
TEST(ModemTextStamp, OrdersAcrossZones) {
    // 14:05 at UTC-5 is later than 19:00 at UTC+0.
    EXPECT_GT(sms::TimestampOfModemText("07/04/30,14:05:09-20").UtcSeconds(),
              sms::TimestampOfModemText("07/04/30,19:00:00+00").UtcSeconds());
}

struct OctetCase {
    const char* name;
    // The order is year, month, day, hour, minute, second and zone in quarter hours.
    sms::Timestamp written;  // its fields go on the air as they stand
    const char* iso;         // empty: names no time
    const char* raw;         // the stamp kept when it names none
};

class PduStamp : public ::testing::TestWithParam<OctetCase> {};

// A stamp out of range is never a valid time: it is kept as read, for what shows it.
TEST_P(PduStamp, OutOfRangeIsNamedAsSuch) {
    // The stamp goes out to octets and is read back, so each check below is about what survives
    // that trip.
    const sms::Timestamp read = sms::ReadTimestamp(sms::TimestampOctetsOf(GetParam().written));
    EXPECT_EQ(read.Iso8601(), GetParam().iso);
    // The first character of iso is the terminating zero just when the string is empty, so this
    // asks for valid exactly where a time is expected.
    EXPECT_EQ(read.valid, *GetParam().iso != 0);
    // RawText is empty for a valid stamp and holds the digits as read for one out of range.
    EXPECT_EQ(read.RawText(), GetParam().raw);
    // Writing the stamp that was read gives the same octets again, even when it names no time.
    EXPECT_EQ(sms::TimestampOctetsOf(read), sms::TimestampOctetsOf(GetParam().written));
}

// Zones run to 14 hours: -56 quarters is -14:00 and still valid, while 57 is one quarter too many.
// The raw form has a two-digit year, so 1999 shows as 99.
INSTANTIATE_TEST_SUITE_P(
    Table, PduStamp,
    ::testing::Values(
        OctetCase{"InRange", {2024, 3, 9, 12, 36, 21, 4}, "2024-03-09T12:36:21+01:00", ""},
        OctetCase{"LeapDay", {2024, 2, 29, 0, 0, 0, 0}, "2024-02-29T00:00:00+00:00", ""},
        OctetCase{"WidestZones", {2024, 1, 1, 23, 59, 59, -56}, "2024-01-01T23:59:59-14:00", ""},
        OctetCase{"AllNines", {1999, 99, 99, 99, 99, 99, -17}, "", "99/99/99,99:99:99-17"},
        OctetCase{"MonthThirteen", {2024, 13, 1, 0, 0, 0, 0}, "", "24/13/01,00:00:00+00"},
        OctetCase{"MonthZero", {2024, 0, 1, 0, 0, 0, 0}, "", "24/00/01,00:00:00+00"},
        OctetCase{"FebruaryThirtieth", {2024, 2, 30, 0, 0, 0, 0}, "", "24/02/30,00:00:00+00"},
        OctetCase{"NotALeapYear", {2023, 2, 29, 0, 0, 0, 0}, "", "23/02/29,00:00:00+00"},
        OctetCase{"HourTwentyFour", {2024, 1, 1, 24, 0, 0, 0}, "", "24/01/01,24:00:00+00"},
        OctetCase{"MinuteSixty", {2024, 1, 1, 0, 60, 0, 0}, "", "24/01/01,00:60:00+00"},
        OctetCase{"SecondSixty", {2024, 1, 1, 0, 0, 60, 0}, "", "24/01/01,00:00:60+00"},
        OctetCase{
            "ZoneBeyondFourteenHours", {2024, 1, 1, 0, 0, 0, 57}, "", "24/01/01,00:00:00+57"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each octet holds its two digits swapped, so 0x42 is 24. The month octet 0xF0 reads as 0 then F,
// which is no decimal number. Unlike a stamp merely out of range, this one leaves no raw text to
// show.
TEST(PduStamp, DigitsThatAreNotDecimalKeepNothing) {
    const sms::Timestamp read = sms::ReadTimestamp("\x42\xF0\x90\x21\x63\x12\x40");
    EXPECT_FALSE(read.valid);
    EXPECT_FALSE(read.decimal);
    EXPECT_EQ(read.RawText(), "");
    EXPECT_EQ(read.ShownText(), "");
}

}  // namespace
