// Time stamps as text mode writes them, read into the coding's form.
#include <gtest/gtest.h>

#include "sms/timestamp_text.h"

namespace {

struct StampCase {
    const char* name;
    const char* text;
    const char* iso;  // empty: not valid
};

class ModemTextStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(ModemTextStamp, ReadsAsIso8601) {
    EXPECT_EQ(sms::TimestampOfModemText(GetParam().text).Iso8601(), GetParam().iso);
}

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

TEST(ModemTextStamp, OrdersAcrossZones) {
    // 14:05 at UTC-5 is later than 19:00 at UTC+0.
    EXPECT_GT(sms::TimestampOfModemText("07/04/30,14:05:09-20").UtcSeconds(),
              sms::TimestampOfModemText("07/04/30,19:00:00+00").UtcSeconds());
}

}  // namespace
