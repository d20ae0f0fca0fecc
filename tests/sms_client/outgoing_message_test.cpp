// What the Create window sends for each choice, and what it refuses.
#include <gtest/gtest.h>

#include "outgoing_message.h"

namespace {

struct Outgoing {
    const char* name;
    SendChoice choice;
    const char* to;
    const char* text;  // UTF-8
    std::string number;
    std::string body;
    const char* refusalStart;  // nullptr: the message goes out
};

class OutgoingMessageTest : public ::testing::TestWithParam<Outgoing> {};

TEST_P(OutgoingMessageTest, ChecksAndConverts) {
    const Outgoing& c = GetParam();
    const OutgoingMessage out =
        PrepareOutgoing(c.choice, QString::fromUtf8(c.to), QString::fromUtf8(c.text));
    if (c.refusalStart) {
        EXPECT_TRUE(out.refusal.startsWith(QString::fromUtf8(c.refusalStart)))
            << out.refusal.toStdString();
        return;
    }
    EXPECT_EQ(out.refusal, "");
    EXPECT_EQ(out.number, c.number);
    EXPECT_EQ(out.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, OutgoingMessageTest,
    ::testing::Values(
        Outgoing{"DashedNumber", SendChoice::Text, "555-123-4567", "Hi", "5551234567", "Hi",
                 nullptr},
        Outgoing{"International", SendChoice::Text, "+1-555-123-4567", "", "+15551234567", "",
                 nullptr},
        Outgoing{"TextInCodePage437", SendChoice::Text, "123", "Grüße", "123",
                 "Gr\x81\xe1"
                 "e",
                 nullptr},
        Outgoing{"OnlyDashesIsBlank", SendChoice::Text, "---", "Hi", "", "",
                 "To field must not be blank"},
        Outgoing{"EmptyIsBlank", SendChoice::Hex8, "", "00", "", "", "To field must not be blank"},
        Outgoing{"BlanksInNumber", SendChoice::Text, "555 1234", "Hi", "", "",
                 "The To field must be a phone number"},
        Outgoing{"CommandInNumber", SendChoice::Text, "1;+CMGD=1", "Hi", "", "",
                 "The To field must be a phone number"},
        Outgoing{"EuroSign", SendChoice::Text, "123", "5 €", "", "",
                 "The message cannot be sent as text: the character \"€\""},
        Outgoing{"CtrlZInText", SendChoice::Text, "123",
                 "a\x1a"
                 "b",
                 "", "", "The message cannot be sent as text: it holds Ctrl-Z"},
        Outgoing{"Hex7Digits", SendChoice::Hex7, "123", "48656c6C6F", "123", "48656c6C6F", nullptr},
        Outgoing{"Hex7NotHex", SendChoice::Hex7, "123", "Hello", "", "",
                 "The message must hold hex digits only"},
        Outgoing{"Hex7OddDigits", SendChoice::Hex7, "123", "48656", "", "",
                 "7-Bit Hex needs an even number"},
        Outgoing{"Hex8Pdu", SendChoice::Hex8, "555-123-4567", "48656C6C6F", "5551234567",
                 "48656C6C6F", nullptr},
        Outgoing{"Hex8EmptyData", SendChoice::Hex8, "5551234567", "", "5551234567", "", nullptr},
        Outgoing{"Hex8OddDigits", SendChoice::Hex8, "5551234567", "ABC", "", "",
                 "8-Bit Hex needs an even number"},
        Outgoing{"Hex8NotHex", SendChoice::Hex8, "5551234567", "ZZ", "", "",
                 "The message must hold hex digits only"},
        Outgoing{"Hex8ElevenDigits", SendChoice::Hex8, "15551234567", "00", "", "",
                 "8-Bit Hex needs a To number of exactly ten digits"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageLimitTest, EachChoiceHasItsLimit) {
    EXPECT_EQ(MessageLimit(SendChoice::Text), 160);
    EXPECT_EQ(MessageLimit(SendChoice::Hex7), 320);
    EXPECT_EQ(MessageLimit(SendChoice::Hex8), 280);
}

}  // namespace
