// What the Create window sends for each choice, and what it refuses.
#include <gtest/gtest.h>

#include <QSettings>

#include "outgoing_message.h"
#include "sms/submit.h"

namespace {

const std::string kTooLong(1531, 'x');  // one beyond ten parts

struct Outgoing {
    const char* name;
    SendChoice choice;
    const char* to;
    const char* text;  // UTF-8
    // This and `body` are compared only when the message goes out; refused cases leave them empty.
    std::string number;
    std::string body;
    // Only the start of the refusal is compared, so its later words can change without touching
    // the cases.
    const char* refusalStart;  // nullptr: the message goes out
};

class OutgoingMessageTest : public ::testing::TestWithParam<Outgoing> {};

TEST_P(OutgoingMessageTest, ChecksAndConverts) {
    const Outgoing& c = GetParam();
    const OutgoingMessage out =
        PrepareOutgoing(c.choice, QString::fromUtf8(c.to), QString::fromUtf8(c.text));
    // A refusal ends the case here; the number and body are not looked at.
    if (c.refusalStart) {
        EXPECT_TRUE(out.refusal.startsWith(QString::fromUtf8(c.refusalStart)))
            << out.refusal.toStdString();
        return;
    }
    EXPECT_EQ(out.refusal, "");
    EXPECT_EQ(out.number, c.number);
    EXPECT_EQ(out.body, c.body);
}

// Dashes are dropped before the number is judged, which is why "---" counts as blank, while a
// leading plus stays. Text takes a number as short as 123, but 8-Bit Hex wants exactly ten digits.
// Hex digits keep the case they were typed in. In the code page 437 body, 81 is ü and E1 is ß; the
// literal is split there because the following "e" would otherwise be read as part of the hex
// escape.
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
        Outgoing{"BeyondTenParts", SendChoice::Text, "123", kTooLong.c_str(), "",
                 "", "The message is longer than 10 parts."},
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
    // Ten parts of 153 characters make 1530. The hex limits count digits, two for each unit of a
    // single message: 2 x 160 septets is 320 and 2 x 140 bytes is 280.
    EXPECT_EQ(MessageLimit(SendChoice::Text), 1530);
    EXPECT_EQ(MessageLimit(SendChoice::Hex7), 320);
    EXPECT_EQ(MessageLimit(SendChoice::Hex8), 280);
}

// Texts that text mode cannot carry as typed go as the PDUs of their parts.
struct PduText {
    const char* name;
    const char* text;  // UTF-8
    std::size_t parts;
};

class OutgoingPduTextTest : public ::testing::TestWithParam<PduText> {};

// The number loses its dashes here as in text mode, but the content is in `pdus`, one for each
// part.
TEST_P(OutgoingPduTextTest, GoesAsItsParts) {
    const OutgoingMessage out =
        PrepareOutgoing(SendChoice::Text, "555-123-0002", QString::fromUtf8(GetParam().text));
    EXPECT_EQ(out.refusal, "");
    EXPECT_TRUE(out.pduMode);
    EXPECT_EQ(out.number, "5551230002");
    EXPECT_EQ(out.pdus.size(), GetParam().parts);
}

// Each text has something text mode would lose: the euro sign and the emoji are not in code page
// 437, Ctrl-Z would end the message early, and á is in code page 437 but not in the GSM alphabet.
// The Ctrl-Z literal is split so that "b" is not taken as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, OutgoingPduTextTest,
    ::testing::Values(PduText{"EuroSign", "5 €", 1}, PduText{"CtrlZ", "a\x1a" "b", 1},
                      PduText{"CodePage437ButNotGsm", "Está bien", 1},
                      PduText{"Emoji", "👋", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives -1 when the first PDU can't be decoded or belongs to no long message. With no PDUs at all,
// at() throws and the test fails.
int ReferenceOf(const OutgoingMessage& out) {
    const auto first = sms::DecodeSubmit(out.pdus.at(0).hex);
    return first && first->userData.concatenation ? first->userData.concatenation->reference : -1;
}

// Each long message the next reference, counted in the settings (the test program's own
// folder of settings) from run to run; a short one takes none; 255 is followed by 0.
TEST(OutgoingReferences, EachLongMessageTheNextFromTheSettings) {
    // 200 characters are over the 160 of a single message, so each sending of this text needs a
    // reference.
    const QString text(200, QLatin1Char('a'));
    const int first = ReferenceOf(PrepareOutgoing(SendChoice::Text, "5551230002", text));
    // Rules out the -1 of ReferenceOf, which would make the sums below meaningless.
    ASSERT_GE(first, 0);
    // Sent between the two long ones on purpose: if it took a reference, the next long message
    // would be two ahead of `first`.
    PrepareOutgoing(SendChoice::Text, "5551230002", QString::fromUtf8("👋 short"));
    EXPECT_EQ(ReferenceOf(PrepareOutgoing(SendChoice::Text, "5551230002", text)),
              (first + 1) % 256);
    // Puts the counter at its last value to reach the wrap without 255 sendings. The temporary
    // object writes the value out when it is destroyed at the end of the statement, before the
    // next message reads it.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "telvara", "sms-client")
        .setValue("sending/lastConcatenationReference", 255);
    EXPECT_EQ(ReferenceOf(PrepareOutgoing(SendChoice::Text, "5551230002", text)), 0);
}

struct Count {
    const char* name;
    QString text;
    // Units used, then the room in that many parts, then the number of parts.
    const char* count;
};

class TextCountTest : public ::testing::TestWithParam<Count> {};

TEST_P(TextCountTest, CountsAsAPhoneDoes) {
    EXPECT_EQ(TextCount(GetParam().text), QString::fromUtf8(GetParam().count));
}

// "[5 €]" is 8 because both brackets and the euro sign take two septets each. 71 UCS-2 units pass
// the 70 of a single message, so the room becomes 2 x 67 = 134. In the case of the uncut emoji,
// its two units would fall on 67 and 68; it moves whole to part 2, and the unit left free is not
// counted: 66 + 2 + 3 = 71. 307 is one more than 2 x 153, hence three parts.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextCountTest,
    ::testing::Values(Count{"Empty", "", "0 / 160 · 1 part"},
                      Count{"ExtensionCharacterTakesTwo", QString::fromUtf8("[5 €]"),
                            "8 / 160 · 1 part"},
                      Count{"EmojiTakesTwo", QString::fromUtf8("👋👋"), "4 / 70 · 1 part"},
                      Count{"SeventyOneUcs2", QString::fromUtf8("Ж").repeated(71),
                            "71 / 134 · 2 parts"},
                      Count{"EmojiNotCutAcrossParts",
                            QString::fromUtf8("Ж").repeated(66) + QString::fromUtf8("👋") +
                                QString::fromUtf8("Ж").repeated(3),
                            "71 / 134 · 2 parts"},
                      Count{"ThreeParts", QString(307, QLatin1Char('a')), "307 / 459 · 3 parts"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
