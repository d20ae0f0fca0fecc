/*
 * Checks that a number gets its dashes by length alone: ten characters are cut 3-3-4, eleven
 * 1-3-3-4, and the other lengths tried stay whole.
 */
#include <gtest/gtest.h>

#include "phone_number_format.h"

namespace {

struct Formatting {
    const char* number;
    const char* shown;
};

class PhoneNumberFormatTest : public ::testing::TestWithParam<Formatting> {};

TEST_P(PhoneNumberFormatTest, CutsByLengthOnly) {
    EXPECT_EQ(FormatPhoneNumber(QString::fromUtf8(GetParam().number)),
              QString::fromUtf8(GetParam().shown));
}

// A plus sign counts as a character: "+5551234567" has eleven and is cut after the plus, while
// "+15551234567" has twelve and is left alone. Letters are cut like digits.
INSTANTIATE_TEST_SUITE_P(Lengths, PhoneNumberFormatTest,
                         ::testing::Values(Formatting{"", ""}, Formatting{"123", "123"},
                                           Formatting{"5551234567", "555-123-4567"},
                                           Formatting{"15551234567", "1-555-123-4567"},
                                           Formatting{"+5551234567", "+-555-123-4567"},
                                           Formatting{"+15551234567", "+15551234567"},
                                           Formatting{"ABCDEFGHIJ", "ABC-DEF-GHIJ"},
                                           Formatting{"555123456", "555123456"}));

}  // namespace
