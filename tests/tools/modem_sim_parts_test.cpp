// The simulator's own parsing pieces: PDUs, the message file, command lines, alphabets.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "line_pacing.h"
#include "test_folder.h"
#include "at_command_line.h"
#include "character_set.h"
#include "message_file.h"
#include "message_pdu.h"
#include "modem_clock.h"
#include "network.h"
#include "profile.h"
#include "sim_options.h"
#include "submit_pdu.h"

namespace {

// --- SMS-SUBMIT decoding ---

TEST(Submission, TheDriversPduCarriesItsData) {
    // The body goes in as hex digits and holds a 00 octet, so the round trip also shows that a
    // zero octet does not end the data.
    const std::string pdu = BuildSubmitPdu("5551230002", "424D00FF");
    // The length is passed beside the hex, as DecodeSubmission checks one against the other; the
    // LengthTooLarge and LengthTooSmall rows below show the refusals.
    const auto decoded = DecodeSubmission(pdu, SubmitPduLength(pdu));
    ASSERT_TRUE(decoded) << decoded.error;
    // The number was given without a plus. It comes back with one because the PDU marks the
    // address as international.
    EXPECT_EQ(decoded->destination.text, "+5551230002");
    EXPECT_EQ(decoded->userData.alphabet, sms::Alphabet::Data8);
    // For 8-bit data the decoder reports the octets as hex digits, not as raw bytes.
    EXPECT_EQ(decoded->userData.text, "424D00FF");
    EXPECT_EQ(decoded->messageReference, 3);
}

// One row of the table below: a PDU with the length announced for it, and either what must arrive
// or the fact that it is refused.
struct PduCase {
    // Becomes the last part of the test's name, so it must be unique in its table and made of
    // letters and digits.
    const char* name;
    const char* pdu;
    // Octets of the PDU without the service centre address in front. EightBit has 16 octets, the
    // first being the empty address 00, so its length is 15. WithSmscAddress has 21, of which the
    // first 8 are the address, so its length is 13.
    int length;
    bool accepted;
    // Refused rows leave this and the body at their defaults, since the test returns before it
    // compares them.
    const char* destination = "";
    const char* body = "";
};

class SubmitPdus : public ::testing::TestWithParam<PduCase> {};

// What a submitted PDU delivers at the other phone, or why it is refused.
TEST_P(SubmitPdus, DecodeOrRefuse) {
    const PduCase& c = GetParam();
    const auto decoded = DecodeSubmission(c.pdu, c.length);
    // An assertion, not an expectation: the lines below dereference the result, which must not
    // happen when an accepted row failed to decode.
    ASSERT_EQ(decoded.value.has_value(), c.accepted) << decoded.error;
    if (!c.accepted) {
        EXPECT_FALSE(decoded.error.empty());
        return;
    }
    EXPECT_EQ(decoded->destination.text, c.destination);
    // Turns the submission round into the message the receiving phone stores. The sender's number
    // and the time are passed in, because a submitted PDU carries only the destination.
    const auto delivered = DeliveredMessage(*decoded, "+15551230001", "24/03/09,12:36:21+04");
    ASSERT_TRUE(delivered) << delivered.error;
    EXPECT_EQ(delivered->body, c.body);
    EXPECT_EQ(delivered->address, "+15551230001");
    EXPECT_EQ(delivered->timestamp, "24/03/09,12:36:21+04");
}

// Most refused rows break one rule and keep the rest right, so that no other check can refuse them
// first. UserDataShort is an example: its 14 matches the octets present, but its user data claims
// 4 octets and has 2. In OddDigitNumber the five digits 55512 fill three octets, the last one, F2,
// padded with F. Ucs2 has address type 81 instead of 91, hence its destination without a plus.
INSTANTIATE_TEST_SUITE_P(
    Table, SubmitPdus,
    ::testing::Values(
        // "hellohello" in packed septets (TS 23.038 6.1.2.1), relative validity period.
        PduCase{"SevenBitWithValidity", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37", 23,
                true, "+46708251358", "hellohello"},
        PduCase{"EightBit",
                "0001030A915515320020"
                "00F5"
                "03414243",
                15, true, "+5551230002", "ABC"},
        PduCase{"Ucs2",
                "0001000A815515320020"
                "0008"
                "0400480069",
                16, true, "5551230002", "Hi"},
        PduCase{"WithSmscAddress",
                "07911326040000F0"
                "01030A915515320020"
                "00F5"
                "0141",
                13, true, "+5551230002", "A"},
        PduCase{"OddDigitNumber",
                "00010005915515F2"
                "00F5"
                "0141",
                11, true, "+55512", "A"},
        PduCase{"EmptyUserData",
                "0001030A915515320020"
                "00F5"
                "00",
                12, true, "+5551230002", ""},
        PduCase{"LengthTooLarge",
                "0001030A915515320020"
                "00F5"
                "03414243",
                16, false},
        PduCase{"LengthTooSmall",
                "0001030A915515320020"
                "00F5"
                "03414243",
                14, false},
        PduCase{"UserDataShort",
                "0001030A915515320020"
                "00F5"
                "044142",
                14, false},
        PduCase{"NotHex", "0001030A91551521032000F5034142ZZ", 15, false},
        PduCase{"OddDigits",
                "0001030A915515320020"
                "00F5"
                "034142434",
                15, false},
        PduCase{"Deliver",
                "0000030A915515210320"
                "00F5"
                "0141",
                13, false},
        PduCase{"Compressed",
                "0001030A915515320020"
                "0020"
                "0141",
                13, false},
        PduCase{"Truncated", "000103", 2, false}, PduCase{"Empty", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Stored messages in PDU mode ---

// "ő" is outside the GSM alphabet (TS 23.038 6.2.1), so the text goes as UCS2.
TEST(StoredMessagePdu, AlphanumericSenderAndUcs2Text) {
    // The fields are status, address, alpha, timestamp, data flag and body. The address has
    // letters, so it cannot be packed as digits.
    const StoredMessage message{"REC READ", "Telvara", "", "26/12/22,10:00:00+04", false, "ő1"};
    const sms::EncodedPdu pdu = PduOfMessage(message);
    // No SMSC, SMS-DELIVER; address: 13 semi-octets of packed septets, type D0.
    EXPECT_EQ(pdu.hex.substr(0, 8), "00040DD0");
    // PID 00, DCS 08 (UCS2), the time with zone +04, four octets of text.
    EXPECT_EQ(pdu.hex.substr(pdu.hex.size() - 28),
              "0008"
              "62212201000040"
              "04"
              "01510031");
    // The one octet taken off is the leading 00, which the announced length does not count.
    EXPECT_EQ(pdu.length, static_cast<int>(pdu.hex.size() / 2 - 1));
    const auto decoded = sms::DecodeDeliver(pdu.hex);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded->sender, (sms::Address{"Telvara", sms::kAlphanumericType}));
    EXPECT_EQ(decoded->userData.text, "ő1");
}

// The limit depends on how the body has to be coded: septets if the GSM alphabet covers it, UCS2
// characters if not, plain octets for data messages.
TEST(StoredMessagePdu, OneMessageHolds160SeptetsOr70OtherCharactersOr140Octets) {
    const auto text = [](std::string body) {
        return StoredMessage{"REC READ", "5551230001", "", "", false, std::move(body)};
    };
    // Each of these letters is two bytes in UTF-8, so 70 of them make a string of 140 bytes. The
    // limit has to count characters, not the string's size.
    std::string cyrillic;
    for (int i = 0; i < 70; ++i) cyrillic += "П";
    EXPECT_TRUE(FitsOneMessage(text(std::string(160, 'a'))));
    EXPECT_FALSE(FitsOneMessage(text(std::string(161, 'a'))));
    EXPECT_FALSE(FitsOneMessage(text(std::string(159, 'a') + "€")));  // € takes two septets
    EXPECT_TRUE(FitsOneMessage(text(cyrillic)));
    EXPECT_FALSE(FitsOneMessage(text(cyrillic + "П")));
    // With the data flag set the body is raw octets and no alphabet applies, so FF is as good as
    // any other value.
    EXPECT_TRUE(FitsOneMessage({"REC READ", "1", "", "", true, std::string(140, '\xFF')}));
    EXPECT_FALSE(FitsOneMessage({"REC READ", "1", "", "", true, std::string(141, '\xFF')}));
}

// The network hands on what was sent as it was sent: each part of a long message keeps its
// header and its alphabet, and PDU mode shows the DELIVER that holds them.
TEST(StoredMessagePdu, PartsOfALongMessageArriveAsTheyWereSent) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "ж";  // UCS2: two parts
    // The concatenation header takes 6 of the 140 octets, which leaves room for 67 UCS2
    // characters: the 100 letters split into 67 and 33. 77 is the reference that ties the parts
    // together and is looked for in each delivered part below.
    const auto parts = sms::EncodeSubmitText("5551230002", text, {77, false});
    ASSERT_TRUE(parts);
    std::string joined;
    for (std::size_t k = 0; k < parts->pdus.size(); ++k) {
        const auto& pdu = parts->pdus[k];
        const auto submit = DecodeSubmission(pdu.hex, pdu.length);
        ASSERT_TRUE(submit) << submit.error;
        // The zone counts quarters of an hour, so -20 is five hours behind UTC. The sender has no
        // plus, which must lead to the national address type further down.
        const auto delivered = DeliveredMessage(*submit, "5551230001", "24/03/09,12:36:21-20");
        ASSERT_TRUE(delivered) << delivered.error;
        joined += delivered->body;  // text mode shows each part's own text
        // Goes the whole way round: the stored message is written as a DELIVER and decoded again,
        // so the checks below see what a reader in PDU mode would get.
        const auto deliver = sms::DecodeDeliver(PduOfMessage(*delivered).hex);
        ASSERT_TRUE(deliver) << deliver.error;
        EXPECT_EQ(deliver->sender, (sms::Address{"5551230001", sms::kNationalType}));
        EXPECT_EQ(deliver->serviceCentreTime.zoneQuarters, -20);
        EXPECT_EQ(deliver->userData.alphabet, sms::Alphabet::Ucs2);
        // Part numbers start at 1 while k starts at 0.
        EXPECT_EQ(deliver->userData.concatenation,
                  (sms::Concatenation{77, 2, static_cast<int>(k + 1), false}));
        const PduValues values = PduValuesOf(*delivered);
        // 0x40 says that a user data header is present, and 0x04 is the same bit that a message
        // without a header has in its first octet.
        EXPECT_EQ(values.firstOctet, 0x44);  // SMS-DELIVER with a user data header
        EXPECT_EQ(values.coding, 8);
        EXPECT_EQ(values.addressType, 0x81);
    }
    // Equal only if no part lost a character at the split and no header octets leaked into a body.
    EXPECT_EQ(joined, text);
}

TEST(StoredMessagePdu, AMessageFiledAsItsPduKeepsIt) {
    // With a header in front, a part holds 153 septets, so the 200 letters split into 153 and 47.
    // The second part is used below, hence the body of 47.
    const auto pdus =
        sms::EncodeDeliverText({"+4712345678", sms::kInternationalType},
                               {2024, 3, 9, 12, 0, 0, 4, true}, std::string(200, 'p'), 9);
    ASSERT_TRUE(pdus);
    // The status needs its own key since a PDU does not hold one. Address, time and body are all
    // read out of the PDU.
    const auto parsed = ParseMessageFile("status REC READ\npdu " + (*pdus)[1].hex + "\n");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_EQ(parsed.messages.size(), 1u);
    const StoredMessage& message = parsed.messages[0].message;
    EXPECT_EQ(message.status, "REC READ");
    EXPECT_EQ(message.address, "+4712345678");
    EXPECT_EQ(message.timestamp, "24/03/09,12:00:00+04");
    EXPECT_EQ(message.body, std::string(47, 'p'));
    // The PDU must come back digit for digit. Built anew from the 47 letters it would lose its
    // concatenation header, which the body does not show.
    EXPECT_EQ(PduOfMessage(message).hex, (*pdus)[1].hex);
    // As the network carries it, and back.
    const auto again = ParseMessageFile(FormatMessageBlock(message));
    ASSERT_EQ(again.messages.size(), 1u);
    // Compares whole messages, so the formatted block has to carry the PDU as well as the readable
    // fields.
    EXPECT_EQ(again.messages[0].message, message);
    EXPECT_FALSE(ParseMessageFile("pdu 00ZZ\n").error.empty());
    EXPECT_FALSE(ParseMessageFile("pdu " + std::string("0011000B916407281553F80000AA00") + "\n")
                     .error.empty());  // a SUBMIT is no received message
}

// --- The message file ---

TEST(MessageFile, BlocksKeysAndEscapes) {
    const auto parsed = ParseMessageFile(
        "# two messages\n"
        "index 7\nstatus REC READ\nfrom +15551230001\nalpha Mum\ntime 07/04/30,14:05:09-20\n"
        "text one\\ttwo\\r\\nthree \\\\ \\x41\n"
        "\n\n"
        "from Telvara\r\ntime 07/04/30,14:06:00-20\r\ndata 00ff\r\n");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    ASSERT_EQ(parsed.messages.size(), 2u);
    EXPECT_EQ(parsed.messages[0].index, 7);
    const StoredMessage& first = parsed.messages[0].message;
    EXPECT_EQ(first.status, "REC READ");
    EXPECT_EQ(first.alpha, "Mum");
    EXPECT_EQ(first.body, "one\ttwo\r\nthree \\ A");
    const StoredMessage& second = parsed.messages[1].message;
    // 0 stands for no index given; real indexes start at 1.
    EXPECT_EQ(parsed.messages[1].index, 0);
    // The second block has no status line, so this is the default.
    EXPECT_EQ(second.status, "REC UNREAD");
    EXPECT_EQ(second.address, "Telvara");
    EXPECT_TRUE(second.data);
    // The length is given because the string starts with a zero byte, at which a plain literal
    // would end.
    EXPECT_EQ(second.body, std::string("\x00\xFF", 2));
}

TEST(MessageFile, FormattedBlockReadsBackTheSame) {
    // The three messages cover what a line-based format could lose: line ends, backslashes and
    // control characters in a text, bytes that are not text, and an empty body.
    for (const StoredMessage& message :
         {StoredMessage{"REC UNREAD", "5551230001", "", "07/04/30,14:05:09-20", false,
                        "a\r\nb\\c\x01\td"},
          StoredMessage{"REC READ", "+15551230001", "Mum", "07/04/30,14:05:09-20", true,
                        std::string("\x00\x7F\xFF", 3)},
          StoredMessage{"REC UNREAD", "5551230001", "", "07/04/30,14:05:09-20", false, ""}}) {
        const auto parsed = ParseMessageFile(FormatMessageBlock(message));
        ASSERT_EQ(parsed.messages.size(), 1u) << parsed.error;
        EXPECT_EQ(parsed.messages[0].message, message);
    }
}

// A faulty file and the start of the error it must cause, which names the line at fault.
struct BadFileCase {
    const char* name;
    const char* text;
    const char* line;
};

class BadMessageFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadMessageFiles, AreRefusedWithTheLine) {
    const auto parsed = ParseMessageFile(GetParam().text);
    // A fault discards the whole file. In UnknownKey the first line is good, and still no message
    // is returned.
    EXPECT_TRUE(parsed.messages.empty());
    EXPECT_TRUE(parsed.error.starts_with(GetParam().line)) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadMessageFiles,
    ::testing::Values(BadFileCase{"UnknownKey", "from 1\ncolour red\n", "line 2:"},
                      BadFileCase{"BadStatus", "status UNREAD\n", "line 1:"},
                      BadFileCase{"IndexZero", "index 0\n", "line 1:"},
                      BadFileCase{"IndexTooLarge", "\nindex 1001\n", "line 2:"},
                      BadFileCase{"IndexNotANumber", "index 3a\n", "line 1:"},
                      BadFileCase{"OddData", "data ABC\n", "line 1:"},
                      BadFileCase{"BadEscape", "text a\\q\n", "line 1:"},
                      BadFileCase{"ShortHexEscape", "text a\\x4\n", "line 1:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageFile, RefusesMoreThanOneMessageHolds) {
    EXPECT_TRUE(ParseMessageFile("text " + std::string(160, 'x') + "\n").error.empty());
    // The error names the line with the overlong text, not the one where its block starts.
    EXPECT_TRUE(ParseMessageFile("from a\ntext " + std::string(161, 'x') + "\n")
                    .error.starts_with("line 2:"));
    // 282 hex digits are 141 octets, one more than a message holds.
    EXPECT_TRUE(
        ParseMessageFile("data " + std::string(282, 'A') + "\n").error.starts_with("line 1:"));
}

TEST(MessageFile, StoringKeepsGivenIndexesAndFillsTheRest) {
    // Only the first block asks for a slot. The other two take the lowest free ones: b gets 1, and
    // c gets 3 because a sits in 2.
    const auto parsed = ParseMessageFile("index 2\nfrom a\n\nfrom b\n\nfrom c\n");
    MessageStore store;
    std::string error;
    ASSERT_TRUE(StoreFiledMessages(parsed.messages, store, error)) << error;
    EXPECT_EQ(store.At(2)->address, "a");
    EXPECT_EQ(store.At(1)->address, "b");
    EXPECT_EQ(store.At(3)->address, "c");
    // Slot 2 is taken by now. A given index is neither overwritten nor moved to a free slot, the
    // store refuses it.
    EXPECT_FALSE(StoreFiledMessages(ParseMessageFile("index 2\nfrom d\n").messages, store, error));
    // beyond the storage's size
    EXPECT_FALSE(StoreFiledMessages(ParseMessageFile("index 256\nfrom d\n").messages, store, error));
}

TEST(MessageStore, HoldsExactly255) {
    MessageStore store;
    // Add returns the index it used, starting at 1, which leaves 0 free to mean that the store is
    // full.
    for (int i = 1; i <= MessageStore::kCapacity; ++i) ASSERT_EQ(store.Add({}), i);
    EXPECT_EQ(store.Add({}), 0);
    EXPECT_TRUE(store.Erase(17));
    // 17 is the only free slot, so this shows that an erased index is given out again.
    EXPECT_EQ(store.Add({}), 17);
    EXPECT_FALSE(store.Erase(0));
    EXPECT_EQ(store.At(256), nullptr);
}

// A phone's own memory may hold more than one octet numbers.
TEST(MessageStore, AStorageOfMoreThan255HoldsItsSize) {
    // The size comes from the storage's description here, not from kCapacity. An index squeezed
    // into one octet would show up in the loop, as 256 would come back as 0.
    MessageStore store({{"SM", 300}});
    for (int i = 1; i <= 300; ++i) ASSERT_EQ(store.Add({}), i);
    EXPECT_EQ(store.Add({}), 0);
    EXPECT_NE(store.At(300), nullptr);
    EXPECT_EQ(store.At(301), nullptr);
    EXPECT_TRUE(store.Holds(300));
    EXPECT_FALSE(store.Holds(301));
    EXPECT_EQ(store.CapacityOf("SM"), 300);
}

// --- Command lines ---

TEST(CommandLine, BasicAndExtendedCommandsInOneLine) {
    // The line comes without its AT. A basic command such as E0 needs no separator after it, while
    // an extended one runs to the next semicolon outside quotes.
    const auto commands = ParseCommandLine("E0+CMGF=1;+CSCS=\"a;b\";+CMGF?;+CMGF=?;&F;+CGMI");
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->size(), 7u);
    EXPECT_EQ((*commands)[0].name, "E");
    EXPECT_EQ((*commands)[0].argument, "0");
    EXPECT_EQ((*commands)[1].name, "+CMGF");
    EXPECT_EQ((*commands)[1].form, AtCommand::Form::Set);
    // The quotes stay in the argument, as SplitParameters needs them to tell quoted from plain
    // parameters.
    EXPECT_EQ((*commands)[2].argument, "\"a;b\"");
    EXPECT_EQ((*commands)[3].form, AtCommand::Form::Read);
    EXPECT_EQ((*commands)[4].form, AtCommand::Form::Test);
    EXPECT_EQ((*commands)[5].name, "&F");
    EXPECT_EQ((*commands)[6].form, AtCommand::Form::Action);
    // A bare AT is a valid line that holds no command, which is not the same as a refused line.
    EXPECT_TRUE(ParseCommandLine("")->empty());
    // Names are turned to upper case, so a lookup by name needs only one spelling.
    EXPECT_EQ(ParseCommandLine("+cmgl=\"ALL\"")->front().name, "+CMGL");
}

TEST(CommandLine, MalformedLinesAreRefused) {
    // Either the name after the prefix is missing, or something follows a question mark that
    // should end the command.
    for (const char* line : {"+", "+CMGF?x", "&", "#", "+CMGF=?1"})
        EXPECT_FALSE(ParseCommandLine(line)) << line;
}

TEST(CommandLine, ParametersSplitOutsideQuotes) {
    const auto parameters = SplitParameters(R"("REC, READ",12, "",x)");
    // The comma inside the first quotes does not split, so there are four parameters and not five.
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[0].text, "REC, READ");
    EXPECT_TRUE(parameters[0].quoted);
    EXPECT_EQ(NumberOf(parameters[1]), 12);
    // The space before the quotes is skipped. The flag is what tells an empty quoted string from a
    // parameter left out, since the text is empty in both.
    EXPECT_TRUE(parameters[2].quoted);
    EXPECT_EQ(parameters[2].text, "");
    EXPECT_FALSE(NumberOf(parameters[3]));
    EXPECT_FALSE(NumberOf(parameters[0]));
}

// --- Alphabets and character sets ---

TEST(CharacterSets, EncodeAndDecode) {
    // Each character becomes the two hex digits of its code in the GSM alphabet, where @ is 00.
    EXPECT_EQ(EncodeText(CharacterSet::Hex, "Hi@"), "486900");
    EXPECT_EQ(EncodeText(CharacterSet::Ucs2, "Hé"), "004800E9");
    EXPECT_EQ(EncodeText(CharacterSet::Pccp437, "Köln"), "K\x94ln");
    // A character the set lacks becomes a question mark, so text encoded this way cannot always be
    // read back.
    EXPECT_EQ(EncodeText(CharacterSet::Ira, "Köln"), "K?ln");
    EXPECT_EQ(DecodeText(CharacterSet::Pccp437, "K\x94ln"), "Köln");
    // 24 is the dollar sign in ASCII but the currency sign in the GSM alphabet, so this catches a
    // decoder that takes the codes for ASCII.
    EXPECT_EQ(DecodeText(CharacterSet::Hex, "48690024"), "Hi@¤");
    EXPECT_EQ(DecodeText(CharacterSet::Ucs2, "004800E9"), "Hé");
    // Three digits do not make whole octets. Bad input gives no value at all, not the part that
    // could be read.
    EXPECT_FALSE(DecodeText(CharacterSet::Hex, "486"));
    EXPECT_FALSE(DecodeText(CharacterSet::Ucs2, "0048ZZ"));
    EXPECT_FALSE(CharacterSetNamed("gsm"));  // names are upper case
}

// --- The modem's clock ---

TEST(ModemClock, SetAndShown) {
    // The 8 is the zone in quarters of an hour, which a time set without a zone takes over below.
    const ModemClock current{std::chrono::seconds(0), 8};
    const auto zoned = ClockOfText("07/04/30,12:34:56-20", false, current);
    ASSERT_TRUE(zoned);
    EXPECT_EQ(zoned->zoneQuarters, -20);
    // Both comparisons skip the two digits of the seconds, at places 15 and 16, so a clock that
    // moved on a second in between does not fail the test.
    EXPECT_EQ(ClockText(*zoned).substr(0, 15), "07/04/30,12:34:");
    EXPECT_EQ(ClockText(*zoned).substr(17), "-20");
    const auto unzoned = ClockOfText("26/02/28,23:59:59", false, current);
    ASSERT_TRUE(unzoned);
    EXPECT_EQ(unzoned->zoneQuarters, 8);  // the zone stays as it was
    // The flag makes the zone compulsory: the same text was accepted two steps above without it.
    EXPECT_FALSE(ClockOfText("26/02/28,23:59:59", true, current));
    // Each text breaks the fixed layout or a range in its own way, such as month 13, hour 24, a
    // space for the comma, or a zone of 57 quarters.
    for (const char* bad : {"", "07/13/30,12:00:00", "07/04/30,24:00:00", "07/04/30 12:00:00",
                            "7/04/30,12:00:00+0", "07/04/30,12:00:00*04", "07/04/30,12:00:00+57",
                            "07/04/30,12:0a:00", "07/04/30,12:00:00+04x"})
        EXPECT_FALSE(ClockOfText(bad, false, current)) << bad;
}

// --- Profiles and options ---

TEST(Profiles, BuiltInsDifferAsData) {
    for (const auto& name : BuiltInProfileNames()) {
        const auto loaded = LoadProfile(name);
        ASSERT_TRUE(loaded.profile) << name << ": " << loaded.error;
        EXPECT_EQ(loaded.profile->answers.at("+CGMI").front(), "Telvara Wireless");
    }
    // These values are what sets the built-in profiles apart; the manufacturer's answer checked in
    // the loop is the same in all of them.
    EXPECT_TRUE(LoadProfile("standard").profile->quotedEmptyAlpha);
    EXPECT_FALSE(LoadProfile("bare").profile->quotedEmptyAlpha);
    EXPECT_FALSE(LoadProfile("bare").profile->emptySlotError);
    EXPECT_FALSE(LoadProfile("no such profile").profile);
}

TEST(Profiles, LinesOfAProfile) {
    // Command names match in any case, so +cgmi and +CGMI feed the same answer, and repeated lines
    // add to it in the order of the file.
    const auto parsed = ParseProfile(
        "# x\nempty-slot ok\nanswer +cgmi Acme\nanswer +CGMI Two\n"
        "unsolicited +CREG: 1\nunsolicited-every 3\n");
    ASSERT_TRUE(parsed.profile) << parsed.error;
    EXPECT_FALSE(parsed.profile->emptySlotError);
    EXPECT_EQ(parsed.profile->answers.at("+CGMI"), (std::vector<std::string>{"Acme", "Two"}));
    EXPECT_EQ(parsed.profile->unsolicitedEvery, 3);
    EXPECT_TRUE(ParseProfile("echo maybe\n").error.starts_with("line 1:"));
    EXPECT_TRUE(ParseProfile("\nanswer +CGMI\n").error.starts_with("line 2:"));
}

TEST(Profiles, SampleFileKeepsTheCommonIdentityItDoesNotChange) {
    // The sample is found from the source tree's root, so TELVARA_SOURCE_DIR has to be set when
    // the tests run.
    const std::string path = std::string(std::getenv("TELVARA_SOURCE_DIR")) +
                             "/tools/modem_sim/samples/old_modem.profile";
    // LoadProfile takes a path as well as a built-in name.
    const auto loaded = LoadProfile(path);
    ASSERT_TRUE(loaded.profile) << loaded.error;
    EXPECT_EQ(loaded.profile->answers.at("+CGMI").front(), "Oldco");
    EXPECT_EQ(loaded.profile->answers.at("+CGSN").front(), "356938035643809");
    EXPECT_TRUE(loaded.profile->clockZoneRequired);
    EXPECT_EQ(loaded.profile->unsolicitedEvery, 2);
}

TEST(SimOptions, LinkOptionsAndFaults) {
    // The link is the one argument without an option in front. Values arrive as text, and the
    // fault settings are gathered in their own member.
    const auto parsed = ParseSimOptions(
        {"/tmp/m", "--number", "555", "--delay", "20", "--silent-after", "3", "--hangup-at", "2"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->link, "/tmp/m");
    EXPECT_EQ(parsed.options->number, "555");
    EXPECT_EQ(parsed.options->faults.delayMs, 20);
    EXPECT_EQ(parsed.options->faults.silentAfter, 3);
    EXPECT_EQ(parsed.options->faults.hangupAt, 2);
    // The first entry spells out its type because the list's element type is deduced from it; bare
    // braces give the compiler nothing to go by. The entries are no link at all, an option but no
    // link, two links, a missing value, a negative delay and an unknown option.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{},
                                                {"--number", "5"},
                                                {"/a", "/b"},
                                                {"/a", "--delay"},
                                                {"/a", "--delay", "-5"},
                                                {"/a", "--frob"}}) {
        const auto refused = ParseSimOptions(bad);
        EXPECT_FALSE(refused.options);
        EXPECT_FALSE(refused.error.empty());
    }
    // Asking for help is not an error, although no link is given.
    EXPECT_TRUE(ParseSimOptions({"--help"}).error.empty());
}

// --- One number, one simulator ---

class NetworkNumbers : public ::testing::Test {
protected:
    // Must stay above dir, which is initialised from it: members are set up in the order they are
    // declared.
    TestFolder folder;
    std::string dir = folder.Path().string();
};

TEST_F(NetworkNumbers, ASecondSimulatorWithTheNumberIsRefused) {
    std::string error;
    // Written with a plus and spaces here and as bare digits below. Both must count as one number,
    // or the second simulator would get in. It is held by pointer so that it can be ended in the
    // middle of the test.
    auto first = std::make_unique<FolderNetwork>(dir, "+1 555 123 0001");
    ASSERT_TRUE(first->Join(error)) << error;
    FolderNetwork second(dir, "15551230001");
    EXPECT_FALSE(second.Join(error));
    // Both simulators live in this process, so the pid reported is the test's own. The claim on a
    // number therefore has to hold between two objects of one process too.
    EXPECT_EQ(error, "the number 15551230001 is in use by another simulator on the network " +
                         dir + " (pid " + std::to_string(getpid()) + ")");
    // The first one's messages still reach it.
    EXPECT_TRUE(first->Send("15551230001", StoredMessage{}));
    int collected = 0;
    // The callback counts the message and then returns true; the comma is an operator here, not a
    // second value.
    first->Collect([&](const StoredMessage&) { return ++collected, true; });
    EXPECT_EQ(collected, 1);
    // Once it has left, the number is free.
    first.reset();
    FolderNetwork third(dir, "15551230001");
    EXPECT_TRUE(third.Join(error)) << error;
}

// A simulator started again while the one before it still ends (its SIGTERM taken, its
// process not gone yet) waits for the number instead of being refused.
TEST_F(NetworkNumbers, ANumberWhoseSimulatorIsEndingIsWaitedFor) {
    std::string error;
    auto ending = std::make_unique<FolderNetwork>(dir, "15551230001");
    ASSERT_TRUE(ending->Join(error)) << error;
    // Marks the simulator as ending while it still holds the number. Without this, the Join below
    // would be refused as in the test before.
    ending->Leaving();
    std::vector<std::string> notes;
    // It ends while the next one waits.
    FolderNetwork next(dir, "15551230001", [&](const std::string& note) {
        notes.push_back(note);
        // Lets go of the number from inside the note, which Join sends while it waits. The test
        // has one thread, so nothing else could end the first simulator during the wait.
        ending.reset();
    });
    ASSERT_TRUE(next.Join(error)) << error;
    // Exactly one note, however often Join tries again.
    EXPECT_EQ(notes, std::vector<std::string>{
                         "# the number 15551230001 is held by a simulator that is ending (pid " +
                         std::to_string(getpid()) + "): waiting for it"});
    EXPECT_TRUE(next.Send("15551230001", StoredMessage{}));
    int collected = 0;
    next.Collect([&](const StoredMessage&) { return ++collected, true; });
    EXPECT_EQ(collected, 1);
}

TEST_F(NetworkNumbers, ANumberLeftByOneThatDiedIsTakenOver) {
    // What a simulator killed outright leaves: its owner file, unlocked, and its inbox.
    const auto box = std::filesystem::path(dir) / "15551230001";
    std::filesystem::create_directories(box / "inbox");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before Join looks at it. The file alone must not block the number, since no running
    // simulator holds it.
    std::ofstream(box / "owner") << "999999";
    // The same keys as in a message file. The text has to survive the takeover, so Join may not
    // clear the inbox it finds.
    std::ofstream(box / "inbox" / "1-1.msg") << "from 5551230002\ntext waiting\n";
    FolderNetwork next(dir, "15551230001");
    std::string error;
    ASSERT_TRUE(next.Join(error)) << error;
    std::vector<std::string> texts;
    next.Collect([&](const StoredMessage& message) { return texts.push_back(message.body), true; });
    EXPECT_EQ(texts, std::vector<std::string>{"waiting"});
}

// --line-rate: a byte takes ten bit times (8N1), and what follows waits for what went before,
// so that figures measured against the simulator hold for a real line of that rate.
TEST(LinePacing, TenBitTimesAByteOneAfterAnother) {
    LinePacing line(9600);
    // Times are passed in, so the test fixes them itself and never sleeps.
    const LinePacing::Clock::time_point now{};
    // 9600 bits a second carry 960 bytes, so 96 bytes take 100 ms.
    EXPECT_EQ(line.Carry(96, now) - now, std::chrono::milliseconds(100));
    // Asked at the same moment, but the line is busy until 100 ms; the 48 bytes add 50 ms to that.
    EXPECT_EQ(line.Carry(48, now) - now, std::chrono::milliseconds(150)) << "after the first";
    // Woken a little late after the first two: the third follows on from their end.
    const auto late = now + std::chrono::milliseconds(150) + std::chrono::microseconds(200);
    // Counted from 150 ms, where the line became free, and not from the late call. Otherwise each
    // late wake-up would add its 200 microseconds, and the rate would drift below 9600.
    EXPECT_EQ(line.Carry(96, late) - now, std::chrono::milliseconds(250)) << "back to back";
    const auto later = now + std::chrono::seconds(1);
    // After a real gap the count starts at the call, so idle time is not saved up. Ten bits at
    // 9600 are 1041666.67 ns, cut to whole nanoseconds.
    EXPECT_EQ(line.Carry(1, later) - later, std::chrono::nanoseconds(1041666)) << "an idle line";
    // Without a rate nothing is held back, whatever the size.
    LinePacing pty;
    EXPECT_EQ(pty.Carry(1000, now), now);
}

}  // namespace
