/*
 * Checks that text giving speed, parity, data bits and stop bits is parsed into LineSettings, and
 * that malformed text raises an error with a message.
 */
#include <gtest/gtest.h>

#include "line_settings.h"
#include "serial_port_control.h"

namespace {

TEST(LineSettings, ParsesTheModemLink) {
    EXPECT_EQ(ParseLineSettings("115200,N,8,1"), (LineSettings{115200, 'N', 8, 1}));
    // A lower-case parity letter is accepted and stored in upper case.
    EXPECT_EQ(ParseLineSettings("9600,e,7,2"), (LineSettings{9600, 'E', 7, 2}));
}

class InvalidLineSettings : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidLineSettings, RaiseAnErrorWithADescription) {
    try {
        ParseLineSettings(GetParam());
        FAIL() << "accepted " << GetParam();
    } catch (const SerialPortError& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
}

// The texts cover missing fields, a fifth empty field, and values of the wrong kind or out of
// range.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidLineSettings,
                         ::testing::Values("", "115200", "115200,N,8", "115200,N,8,1,",
                                           "fast,N,8,1", "-1,N,8,1", "115200,X,8,1",
                                           "115200,NN,8,1", "115200,N,9,1", "115200,N,8,3",
                                           "115200,N,8,1.5"));

}  // namespace
