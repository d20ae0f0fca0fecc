// SMS-SUBMIT, SMS-DELIVER and SMS-STATUS-REPORT PDUs, field by field.
#include <gtest/gtest.h>

#include <string>

#include "sms/coding.h"

namespace {

// Encodes messages as hex PDUs and decodes them again, comparing both ways with PDUs written out
// field by field. Each PDU starts with the service centre field; the octet after it holds the
// message type and flags, and the reader depends on it for what follows. For each kind of message
// there are worked PDUs or read-back checks, and bad input must give an error whose wording is
// tested. The reported length counts the octets after the service centre field. Fields that
// decoding fills in, such as the units, are reset where whole structs are compared.
TEST(SubmitPdu, WorkedExampleByteForByte) {
    const auto parts = sms::EncodeSubmitText("+46708251358", "hellohello");
    ASSERT_TRUE(parts) << parts.error;
    ASSERT_EQ(parts->pdus.size(), 1u);
    EXPECT_EQ(parts->alphabet, sms::Alphabet::Gsm7);
    // Digits go in pairs with the two swapped: 46 becomes 64, and the odd last 8 is paired with F
    // as F8. The text length counts septets, ten, although they take nine octets.
    EXPECT_EQ(parts->pdus[0].hex,
              "00"            // SMSC: the modem's own
              "01"            // SMS-SUBMIT, no validity period, no report, no header
              "00"            // TP-MR: the modem's choice
              "0B91"          // eleven digits, international
              "6407281553F8"  // 46708251358, swapped, F filling
              "00"            // TP-PID
              "00"            // TP-DCS: default alphabet
              "0A"            // ten septets
              "E8329BFD4697D9EC37");
    EXPECT_EQ(parts->pdus[0].length, 22);  // octets after the SMSC field
}

TEST(SubmitPdu, NationalNumberReportAndHeaderWithFillBit) {
    sms::SubmitMessage message;
    message.destination = *sms::AddressOfText("0170123456");
    message.statusReportRequest = true;
    // The concatenation is given as reference, count, sequence, the order in which they stand in
    // the header: 2A 02 01.
    message.userData = {sms::Alphabet::Gsm7, sms::Concatenation{0x2A, 2, 1}, "hi", {}};
    const auto pdu = sms::EncodeSubmit(message);
    ASSERT_TRUE(pdu) << pdu.error;
    // The first octet adds up as 01 for the type, 20 for the report request and 40 for the header.
    // The length 09 counts the six header octets as seven septets, because the fill bit completes
    // the seventh.
    EXPECT_EQ(pdu->hex,
              "00"            // SMSC: the modem's own
              "61"            // SMS-SUBMIT, TP-SRR, TP-UDHI
              "00"            // TP-MR
              "0A81"          // ten digits, national form
              "1007214365"    // 0170123456, swapped
              "0000"          // TP-PID, TP-DCS
              "09"            // seven header septets and two of text
              "0500032A0201"  // IEI 00: reference 2A, part 1 of 2
              "D069");        // one fill bit, then "hi"
    EXPECT_EQ(pdu->length, 20);
}

TEST(SubmitPdu, Ucs2WithSurrogatePair) {
    const auto parts = sms::EncodeSubmitText("+12", "😀a");
    ASSERT_TRUE(parts) << parts.error;
    EXPECT_EQ(parts->alphabet, sms::Alphabet::Ucs2);
    // In UCS2 the user data length counts octets: three units, two for the emoji and one for "a",
    // give 06.
    EXPECT_EQ(parts->pdus[0].hex, "000100029121000806D83DDE000061");
}

TEST(SubmitPdu, ServiceCentreGoesFirstAndOutsideTheLength) {
    sms::SubmitMessage message;
    message.serviceCentre = *sms::AddressOfText("+27381000015");
    message.destination = *sms::AddressOfText("+12");
    message.userData.text = "a";
    const auto pdu = sms::EncodeSubmit(message);
    ASSERT_TRUE(pdu);
    // The two address lengths count differently. The service centre's 07 counts octets, the type
    // and six of digits, while the destination's 02 counts digits.
    EXPECT_EQ(pdu->hex,
              "07917283010010F5"
              "0100029121000001"
              "61");
    EXPECT_EQ(pdu->length, 9);
    // TpduLength must find the same 9 from the hex alone: 17 octets in all, less the eight of the
    // service centre field.
    EXPECT_EQ(sms::TpduLength(pdu->hex).value, 9);
}

TEST(SubmitPdu, LongTextGivesPartsWithOneReference) {
    // At 153 septets a part, 400 letters give parts of 153, 153 and 94. The braces hold the
    // reference and the request for a report.
    const auto parts = sms::EncodeSubmitText("+12", std::string(400, 'x'), {0x33, true});
    ASSERT_TRUE(parts) << parts.error;
    ASSERT_EQ(parts->pdus.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& pdu = parts->pdus[i];
        EXPECT_EQ(pdu.hex.substr(0, 4), "0061");  // report asked, header present
        // The header starts at hex digit 18, after nine octets: the empty service centre, first
        // octet, message reference, three octets of address, two of protocol and coding, and the
        // length. For the first part it reads 050003330301.
        EXPECT_EQ(pdu.hex.substr(18, 12),
                  "050003330" + std::to_string(3) + "0" + std::to_string(i + 1));
        // Two digits make an octet, and the one octet 00 for the service centre is not counted.
        EXPECT_EQ(pdu.length, static_cast<int>(pdu.hex.size() / 2 - 1));
    }
    EXPECT_EQ(parts->pdus[0].hex.substr(16, 2), "A0");  // 7 + 153 septets
}

// The error field is a piece of the expected message, found anywhere in it, so the rest of the
// wording may change.
struct RefusedSendCase {
    const char* name;
    const char* destination;
    std::string text;
    const char* error;
};

class RefusedSend : public ::testing::TestWithParam<RefusedSendCase> {};

TEST_P(RefusedSend, SaysWhy) {
    const auto parts = sms::EncodeSubmitText(GetParam().destination, GetParam().text);
    EXPECT_FALSE(parts);
    EXPECT_NE(parts.error.find(GetParam().error), std::string::npos) << parts.error;
}

// A line break inside a number is refused along with the letters, so it cannot pass into the PDU.
// The number with 21 digits is one over the limit, and FF occurs nowhere in UTF-8. The last row is
// one septet more than 255 parts hold.
const RefusedSendCase kRefusedSendCases[] = {
    {"NoNumber", "", "hi", "not a phone number"},
    {"LettersInNumber", "+12ab", "hi", "not a phone number"},
    {"CommandInNumber", "12\r\nAT", "hi", "not a phone number"},
    {"TwentyOneDigits", "+123456789012345678901", "hi", "at most 20 digits"},
    {"NotUtf8", "+12", "\xFF", "UTF-8"},
    {"TooManyParts", "+12", std::string(153 * 255 + 1, 'a'), "at most 255"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSend, ::testing::ValuesIn(kRefusedSendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first octet 11 adds a one-octet validity period to a submit, here AA, between the coding and
// the text length. A reader that did not step over it would take AA for the length.
TEST(SubmitDecoding, PublishedExampleWithRelativeValidity) {
    const auto m = sms::DecodeSubmit("0011000B916407281553F80000AA0AE8329BFD4697D9EC37");
    ASSERT_TRUE(m) << m.error;
    EXPECT_EQ(m->destination.text, "+46708251358");
    EXPECT_EQ(m->userData.text, "hellohello");
    EXPECT_FALSE(m->statusReportRequest);
    EXPECT_EQ(m->serviceCentre.text, "");
}

// The euro sign takes two septets, so the text is 172 and is cut in two. The first part takes 153
// letters, which leaves 17 and the euro sign for the one read here.
TEST(SubmitDecoding, ReadsBackWhatWasEncoded) {
    const auto parts = sms::EncodeSubmitText("0170123456", std::string(170, 'y') + "€", {9, true});
    ASSERT_TRUE(parts);
    const auto m = sms::DecodeSubmit(parts->pdus[1].hex);
    ASSERT_TRUE(m) << m.error;
    EXPECT_EQ(m->destination, (sms::Address{"0170123456", 0x81}));
    EXPECT_TRUE(m->statusReportRequest);
    EXPECT_EQ(m->userData.concatenation, (sms::Concatenation{9, 2, 2}));
    EXPECT_EQ(m->userData.text, std::string(17, 'y') + "€");
}

TEST(SubmitDecoding, RefusesADeliver) {
    // The first octet here is 04, whose two lowest bits are 0, the type of a deliver; a submit has
    // 1.
    const auto m = sms::DecodeSubmit("0004039121F300000000000000000000");
    EXPECT_FALSE(m);
    EXPECT_EQ(m.error, "SMS-SUBMIT: the PDU is not an SMS-SUBMIT");
}

// The service centre and sender are compared as text, and 8-bit data as upper-case hex. An empty
// time stands for a stamp that could not be read.
struct DeliverCase {
    const char* name;
    const char* hex;
    const char* serviceCentre;
    const char* sender;
    const char* time;  // ISO 8601
    sms::Alphabet alphabet;
    const char* text;
    std::optional<sms::Concatenation> concatenation;
};

class DeliverDecoding : public ::testing::TestWithParam<DeliverCase> {};

TEST_P(DeliverDecoding, Fields) {
    const auto& c = GetParam();
    const auto m = sms::DecodeDeliver(c.hex);
    // The assertion ends the test on a refusal, before the lines below dereference the result.
    ASSERT_TRUE(m) << m.error;
    EXPECT_EQ(m->serviceCentre.text, c.serviceCentre);
    EXPECT_EQ(m->sender.text, c.sender);
    EXPECT_EQ(m->serviceCentreTime.Iso8601(), c.time);
    EXPECT_EQ(m->userData.alphabet, c.alphabet);
    EXPECT_EQ(m->userData.text, c.text);
    EXPECT_EQ(m->userData.concatenation, c.concatenation);
}

// Times are swapped digit pairs: 42309021631240 reads 24-03-09 12:36:21, and the last octet gives
// 04, four quarter hours, so +01:00. A western zone sets the top bit of that octet's tens digit:
// 0A swaps to A0, which is minus 20 quarters, -05:00. The sender length 0D counts half octets,
// since seven letters are 49 bits. Part number 0 makes the concatenation invalid, yet the text is
// still read, as it is when the time is not decimal.
const DeliverCase kDeliverCases[] = {
    {"PublishedExample", "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37",
     "+27381000015", "27838890001", "1999-03-29T15:16:59+02:00", sms::Alphabet::Gsm7, "hellohello",
     std::nullopt},
    {"InternationalUcs2",
     "00040A917421436587"
     "0008"
     "42309021631240"
     "0C"
     "041F04400438043204350442",
     "", "+4712345678", "2024-03-09T12:36:21+01:00", sms::Alphabet::Ucs2, "Привет", std::nullopt},
    {"AlphanumericSenderExtensionTableWestZone",
     "00040DD0D432DB1E96870100007040034150900A051B1E7EE303", "", "Telvara",
     "2007-04-30T14:05:09-05:00", sms::Alphabet::Gsm7, "[x]", std::nullopt},
    {"NationalSenderEightBitData",
     "00040A811007214365000442309021631240"
     "0348690A",
     "", "0170123456", "2024-03-09T12:36:21+01:00", sms::Alphabet::Data8, "48690A", std::nullopt},
    {"EightBitReferenceWithFillBit",
     "0044039121F3"
     "0000"
     "42309021631240"
     "09"
     "0500030A0201"
     "D069",
     "", "+123", "2024-03-09T12:36:21+01:00", sms::Alphabet::Gsm7, "hi",
     sms::Concatenation{10, 2, 1}},
    {"SixteenBitReference",
     "0044039121F3000842309021631240"
     "0B0608041234030200610062",
     "", "+123", "2024-03-09T12:36:21+01:00", sms::Alphabet::Ucs2, "ab",
     sms::Concatenation{0x1234, 3, 2, true}},
    {"OtherHeaderElementsPassedOver",
     "0044039121F3000842309021631240"
     "0E0B05040B8423F00003050201"
     "0061",
     "", "+123", "2024-03-09T12:36:21+01:00", sms::Alphabet::Ucs2, "a",
     sms::Concatenation{5, 2, 1}},
    {"InvalidPartNumberIgnored",
     "0044039121F3000842309021631240"
     "08050003050300"
     "0061",
     "", "+123", "2024-03-09T12:36:21+01:00", sms::Alphabet::Ucs2, "a", std::nullopt},
    {"ClassZeroUcs2",
     "0004039121F3"
     "0018"
     "42309021631240"
     "02"
     "0041",
     "", "+123", "2024-03-09T12:36:21+01:00", sms::Alphabet::Ucs2, "A", std::nullopt},
    {"MessageClassGroupEightBit",
     "0004039121F300F54230902163124002"
     "FFFE",
     "", "+123", "2024-03-09T12:36:21+01:00", sms::Alphabet::Data8, "FFFE", std::nullopt},
    {"EmptySender",
     "0004"
     "0081"
     "0000"
     "42309021631240"
     "00",
     "", "", "2024-03-09T12:36:21+01:00", sms::Alphabet::Gsm7, "", std::nullopt},
    {"LowerCaseHex",
     "0004039121f300004230902163124001"
     "61",
     "", "+123", "2024-03-09T12:36:21+01:00", sms::Alphabet::Gsm7, "a", std::nullopt},
    {"NotDecimalTimeKeepsTheText",
     "0004039121F30000FF309021631240"
     "0161",
     "", "+123", "", sms::Alphabet::Gsm7, "a", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeliverDecoding, ::testing::ValuesIn(kDeliverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The error is given without the "SMS-DELIVER: " that the test puts before it; unlike the refused
// sends, the whole message must match.
struct BadPduCase {
    const char* name;
    const char* hex;
    const char* error;
};

class DeliverRefused : public ::testing::TestWithParam<BadPduCase> {};

TEST_P(DeliverRefused, SaysWhy) {
    const auto m = sms::DecodeDeliver(GetParam().hex);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error, std::string("SMS-DELIVER: ") + GetParam().error);
}

// Each row breaks one step of the reading. An empty string is refused even though its count of
// digits is even. 07 promises seven octets of service centre and four follow; 0B promises eleven
// digits, six octets, and one follows. Ten septets need nine octets and get three, and A1 is 161
// septets, one too many. In HeaderSeptetsAboveLength the six header octets are all present, but
// they take seven septets where the length allows three.
const BadPduCase kBadPduCases[] = {
    {"Empty", "", "a PDU is an even number of hex digits"},
    {"NotHex", "00ZZ", "a PDU is an even number of hex digits"},
    {"OddDigits", "000", "a PDU is an even number of hex digits"},
    {"ServiceCentreCutShort", "0791728301", "the service centre address is cut short or too long"},
    {"Submit",
     "000100029121000001"
     "61",
     "the PDU is not an SMS-DELIVER"},
    {"SenderCutShort", "00040B9164", "the PDU ends inside an address"},
    {"NoUserData", "0004039121F3000042309021631240", "the PDU ends before its user data"},
    {"UserDataShort",
     "0004039121F3000042309021631240"
     "0AE8329B",
     "the user data is shorter than its length says"},
    {"UserDataLengthAbove160",
     "0004039121F3000042309021631240"
     "A1"
     "00",
     "the user data length is more than one message holds"},
    {"HeaderLongerThanData",
     "0044039121F3000842309021631240"
     "04"
     "08000300",
     "the user data header is longer than the user data"},
    {"HeaderSeptetsAboveLength",
     "0044039121F3000042309021631240"
     "03"
     "050003010201",
     "the user data header is longer than the user data"},
    {"Compressed",
     "0004039121F3002042309021631240"
     "0100",
     "the text is compressed, which is not supported"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeliverRefused, ::testing::ValuesIn(kBadPduCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeliverEncoding, ReadsBackField) {
    sms::DeliverMessage m;
    m.serviceCentre = *sms::AddressOfText("+491710760000");
    m.sender = *sms::AddressOfText("Telvara", true);
    m.serviceCentreTime = {2024, 12, 31, 23, 59, 58, -14, true};
    m.statusReportIndication = true;
    // The reference 300 does not fit eight bits, so the concatenation has to be the wide form.
    m.userData = {sms::Alphabet::Ucs2, sms::Concatenation{300, 4, 3, true}, "Grüße 😀", {}};
    const auto pdu = sms::EncodeDeliver(m);
    ASSERT_TRUE(pdu) << pdu.error;
    auto back = sms::DecodeDeliver(pdu->hex);
    ASSERT_TRUE(back) << back.error;
    // Decoding fills in the coding octet and the units, which the message given to the encoder did
    // not have. They are put back so that the whole struct can be compared, and new fields are
    // then checked without further lines here.
    EXPECT_EQ(back->dataCoding, 0x08);
    back->dataCoding = 0;
    back->userData.units.clear();
    EXPECT_EQ(*back, m);
}

// The same PDU stands in the decoding table, so both directions are tied to one set of octets. The
// zone is -20 quarter hours, written 0A.
TEST(DeliverEncoding, AlphanumericSenderWorked) {
    sms::DeliverMessage m;
    m.sender = *sms::AddressOfText("Telvara", true);
    m.serviceCentreTime = {2007, 4, 30, 14, 5, 9, -20, true};
    m.userData.text = "[x]";
    EXPECT_EQ(sms::EncodeDeliver(m)->hex, "00040DD0D432DB1E96870100007040034150900A051B1E7EE303");
}

// The second argument says whether a name is allowed; without it letters are refused. "Twelve
// chars" is one over the limit of eleven characters, "Eleven char" just meets it, and Cyrillic
// letters have no GSM form for the field.
TEST(DeliverEncoding, SenderNamesAreCheckedAsNames) {
    EXPECT_FALSE(sms::AddressOfText("Telvara"));
    EXPECT_FALSE(sms::AddressOfText("Twelve chars", true));
    EXPECT_FALSE(sms::AddressOfText("Привет", true));
    EXPECT_TRUE(sms::AddressOfText("Eleven char", true));
}

TEST(DeliverEncoding, TextOfMorePartsSharesSenderAndTime) {
    const sms::Address sender{"+4712345678", 0x91};
    const sms::Timestamp time{2024, 3, 9, 12, 36, 21, 4, true};
    // The last letter has no GSM form, so all 101 characters go as UCS2: 67 in the first part, and
    // 33 and the "Ж" in the second.
    const auto pdus = sms::EncodeDeliverText(sender, time, std::string(100, 'a') + "Ж", 77);
    ASSERT_TRUE(pdus) << pdus.error;
    ASSERT_EQ(pdus->size(), 2u);
    const auto second = sms::DecodeDeliver((*pdus)[1].hex);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->sender, sender);
    EXPECT_EQ(second->serviceCentreTime, time);
    EXPECT_EQ(second->userData.concatenation, (sms::Concatenation{77, 2, 2}));
    EXPECT_EQ(second->userData.text, std::string(33, 'a') + "Ж");
}

// The fields are filled directly here, without the checks of AddressOfText, so the encoder has to
// check them itself: letters under a number's type, a name as service centre, and a recipient with
// no digits are refused.
TEST(PduEncoding, AddressesSetByHandAreChecked) {
    sms::SubmitMessage submit;
    submit.destination = {"12ab", 0x81};
    EXPECT_EQ(sms::EncodeSubmit(submit).error, "\"12ab\" is not a phone number (+ and digits)");
    // The destination is made valid first, so that the next refusals can only come from the
    // service centre.
    submit.destination = {"+12", 0x91};
    submit.serviceCentre = {"Centre", 0x91};
    EXPECT_FALSE(sms::EncodeSubmit(submit));
    // The bits of the type that say name or number are the 70 in hex: 57 and D0 both give 50, a
    // name.
    submit.serviceCentre = {"9", 0x57};  // digits under a name's type
    EXPECT_EQ(sms::EncodeSubmit(submit).error,
              "service centre: its type says a name, not a number");
    sms::DeliverMessage deliver;
    deliver.sender = {"Привет", 0xD0};
    EXPECT_FALSE(sms::EncodeDeliver(deliver));
    // A name of twelve digits is no number when its type says name: more than the field holds.
    deliver.sender = {"122222222202", 0xD0};
    EXPECT_EQ(sms::EncodeDeliver(deliver).error.find("1 to 11 characters") != std::string::npos,
              true);
    // One digit fewer fits, and the reader must return it as a name of eleven characters.
    deliver.sender = {"12222222220", 0xD0};
    const auto eleven = sms::EncodeDeliver(deliver);
    ASSERT_TRUE(eleven);
    EXPECT_EQ(sms::DecodeDeliver(eleven->hex)->sender.text, "12222222220");
    sms::StatusReport report;
    // An empty recipient is refused in encoding, whereas the decoder above accepts an empty
    // sender.
    report.recipient = {"", 0x81};
    EXPECT_FALSE(sms::EncodeStatusReport(report));
}

// For 8-bit data the text field holds hex: "ABC" leaves half an octet and "GG" is not hex. The
// length counts octets, two for "ab01", and lower case is accepted.
TEST(UserData, DataMustBeEvenHex) {
    EXPECT_FALSE(sms::EncodeUserData({sms::Alphabet::Data8, std::nullopt, "ABC", {}}));
    EXPECT_FALSE(sms::EncodeUserData({sms::Alphabet::Data8, std::nullopt, "GG", {}}));
    EXPECT_EQ(sms::EncodeUserData({sms::Alphabet::Data8, std::nullopt, "ab01", {}})->length, 2);
}

// A header takes seven septets, so 153 letters fill the 160 and one more is refused. In UCS2 it
// takes six of 140 octets: 67 units fit in the other 134, 68 do not. The encoder keeps to the
// alphabet it is given, so "ç" under Gsm7 is refused and not sent as UCS2.
TEST(UserData, MoreThanOneMessageIsRefused) {
    const sms::Concatenation part{1, 2, 1};
    EXPECT_TRUE(sms::EncodeUserData({sms::Alphabet::Gsm7, part, std::string(153, 'a'), {}}));
    EXPECT_FALSE(sms::EncodeUserData({sms::Alphabet::Gsm7, part, std::string(154, 'a'), {}}));
    EXPECT_FALSE(
        sms::EncodeUserData({sms::Alphabet::Gsm7, std::nullopt, std::string(161, 'a'), {}}));
    EXPECT_FALSE(sms::EncodeUserData({sms::Alphabet::Ucs2, part, std::string(68, 'a'), {}}));
    EXPECT_FALSE(sms::EncodeUserData({sms::Alphabet::Gsm7, std::nullopt, "ç", {}}));
}

// The zone counts quarter hours and carries the sign: 23 is five hours and 45 minutes. ISO text
// turns it into hours and minutes, while the modem's form keeps the count and a two-digit year.
// UTC is local time less the zone, so 01:00 at -05:00 is 06:00.
TEST(Timestamp, ZonesAndForms) {
    const sms::Timestamp east{2024, 3, 9, 12, 36, 21, 23, true};  // +05:45
    EXPECT_EQ(east.Iso8601(), "2024-03-09T12:36:21+05:45");
    EXPECT_EQ(east.ModemText(), "24/03/09,12:36:21+23");
    const sms::Timestamp west{2024, 3, 9, 1, 0, 0, -20, true};
    EXPECT_EQ(west.Iso8601(), "2024-03-09T01:00:00-05:00");
    EXPECT_EQ(west.ModemText(), "24/03/09,01:00:00-20");
    EXPECT_EQ(west.UtcSeconds(), 1709964000);  // 2024-03-09T06:00:00Z
    // Both signs go through the octets, since the sign shares one of them with the digits of the
    // zone.
    EXPECT_EQ(sms::ReadTimestamp(sms::TimestampOctetsOf(west)), west);
    EXPECT_EQ(sms::ReadTimestamp(sms::TimestampOctetsOf(east)), east);
}

// The state and the reason are separate answers, as one reason can belong to more than one state.
struct StatusCase {
    const char* name;
    int status;
    sms::DeliveryState state;
    const char* reason;
};

class StatusMeanings : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusMeanings, StateAndReason) {
    const auto meaning = sms::MeaningOfStatus(GetParam().status);
    EXPECT_EQ(meaning.state, GetParam().state);
    EXPECT_EQ(meaning.reason, GetParam().reason);
}

using sms::DeliveryState;

// The range of the value sets the state: rows below 20 are delivered, those from 20 pending, those
// from 40 failed. The same reason returns in another range, so 22 and 62 both mean no response,
// once while the centre still tries and once after it gave up. A reserved value keeps the state of
// its range: 05 is still delivered. 80, above the ranges, counts as failed.
const StatusCase kStatusCases[] = {
    {"Received", 0x00, DeliveryState::Delivered, "received by the recipient"},
    {"NotConfirmed", 0x01, DeliveryState::Delivered,
     "forwarded to the recipient, delivery not confirmed"},
    {"CentreOwnDelivered", 0x15, DeliveryState::Delivered, "a reason of the service centre's own"},
    {"ReservedDelivered", 0x05, DeliveryState::Delivered, "a reserved status value"},
    {"BusyStillTrying", 0x21, DeliveryState::Pending, "the recipient is busy"},
    {"NoResponseStillTrying", 0x22, DeliveryState::Pending, "no response from the recipient"},
    {"RemoteProcedureError", 0x40, DeliveryState::Failed, "remote procedure error"},
    {"Expired", 0x46, DeliveryState::Failed, "validity period expired"},
    {"DoesNotExist", 0x49, DeliveryState::Failed,
     "the message does not exist in the service centre"},
    {"NoResponseGivenUp", 0x62, DeliveryState::Failed, "no response from the recipient"},
    {"CentreOwnGivenUp", 0x7A, DeliveryState::Failed, "a reason of the service centre's own"},
    {"HighBitReserved", 0x80, DeliveryState::Failed, "a reserved status value"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatusMeanings, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusReportDecoding, WorkedReport) {
    const auto r = sms::DecodeStatusReport(
        "00"
        "06"                // SMS-STATUS-REPORT, no more messages
        "2A"                // TP-MR
        "0B916407281553F8"  // +46708251358
        "42309021631240"    // taken 2024-03-09 12:36:21 +01:00
        "42309021632240"    // delivered a second later
        "00");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r->messageReference, 0x2A);
    EXPECT_EQ(r->recipient.text, "+46708251358");
    EXPECT_EQ(r->serviceCentreTime.Iso8601(), "2024-03-09T12:36:21+01:00");
    EXPECT_EQ(r->dischargeTime.Iso8601(), "2024-03-09T12:36:22+01:00");
    // State and Reason are worked out from the status octet, the last one of the PDU, here 00.
    EXPECT_EQ(r->State(), sms::DeliveryState::Delivered);
    EXPECT_EQ(r->Reason(), "received by the recipient");
}

// The status 46 is not zero, and the two times lie a day apart, so fields that were mixed up or
// dropped would show in the comparison.
TEST(StatusReportDecoding, OptionalParametersPassedOverAndEncodingReadsBack) {
    sms::StatusReport report;
    report.messageReference = 200;
    report.recipient = {"0170123456", 0x81};
    report.serviceCentreTime = {2024, 3, 9, 12, 0, 0, 4, true};
    report.dischargeTime = {2024, 3, 10, 12, 0, 0, 4, true};
    report.status = 0x46;
    const auto pdu = sms::EncodeStatusReport(report);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(sms::DecodeStatusReport(pdu->hex).value, report);
    // The added 01 announces one optional parameter and the 00 is its value. It must be passed
    // over without changing the report.
    EXPECT_EQ(sms::DecodeStatusReport(pdu->hex + "0100").value, report);  // TP-PI: TP-PID
    // Two digits fewer take away the status octet. That field is required, so the report is
    // refused.
    EXPECT_FALSE(sms::DecodeStatusReport(pdu->hex.substr(0, pdu->hex.size() - 2)));
}

// The two lowest bits of the first octet after the service centre decide: 04 gives 0, a deliver,
// 06 gives 2, a status report, and 01 a submit. The value 3 is none of these and is refused, as is
// a PDU that ends before that octet.
TEST(StoredPdus, ToldApartByMessageType) {
    const auto deliver = sms::DecodeStoredPdu("0004039121F30000423090216312400161");
    ASSERT_TRUE(deliver) << deliver.error;
    EXPECT_TRUE(std::holds_alternative<sms::DeliverMessage>(*deliver));
    const auto report = sms::DecodeStoredPdu(
        "00062A039121F34230902163124042309021632240"
        "00");
    ASSERT_TRUE(report) << report.error;
    EXPECT_TRUE(std::holds_alternative<sms::StatusReport>(*report));
    const auto submit = sms::DecodeStoredPdu(
        "000100029121000001"
        "61");
    ASSERT_TRUE(submit) << submit.error;
    EXPECT_TRUE(std::holds_alternative<sms::SubmitMessage>(*submit));
    EXPECT_FALSE(sms::DecodeStoredPdu("0003"));
    EXPECT_FALSE(sms::DecodeStoredPdu("00"));
}

}  // namespace
