// The simulator's dialogue as a table: bytes from the computer in, the modem's bytes out.
#include <gtest/gtest.h>

#include "message_file.h"
#include "modem_engine.h"

namespace {

const char kStored[] =
    "index 1\nstatus REC UNREAD\nfrom +15551230001\ntime 07/04/30,14:05:09-20\ntext Hello\n\n"
    "index 2\nstatus REC READ\nfrom Telvara\nalpha Mum\ntime 07/04/30,14:06:00-20\ntext OK\n\n"
    "index 3\nstatus STO UNSENT\nfrom 5551230002\ntext draft\n\n"
    "index 4\nstatus REC READ\nfrom 5551230003\ntime 07/04/30,14:07:00-20\ndata 00FF\n";

// Texts of each coding as PDU mode shows them: the 7-bit alphabet with an extension
// character, and UCS2 from a named sender.
const char kCodings[] =
    "index 1\nfrom +15551230001\ntime 07/04/30,14:05:09-20\ntext Hi \xE2\x82\xAC"
    "5\n\n"
    "index 2\nstatus REC READ\nfrom Telvara\ntime 07/04/30,14:06:00+04\n"
    "text \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n";

struct DialogueCase {
    const char* name;
    const char* profile;
    const char* in;
    const char* out;
    const char* stored = kStored;
};

class Dialogue : public ::testing::TestWithParam<DialogueCase> {};

std::string PlayedBy(const Profile& profile, std::string_view in,
                     std::vector<std::pair<std::string, StoredMessage>>* sent = nullptr,
                     const char* stored = kStored) {
    MessageStore store;
    std::string error;
    EXPECT_TRUE(StoreFiledMessages(ParseMessageFile(stored).messages, store, error)) << error;
    ModemEngine engine(profile, store, "5551230009",
                       [&](const std::string& to, const StoredMessage& message) {
                           if (sent)
                               sent->emplace_back(to, message);
                           return true;
                       });
    Replies replies;
    engine.Receive("ATE0\r", replies);  // echo off, as the driver has it
    replies.clear();
    engine.Receive(in, replies);
    std::string out;
    for (const auto& reply : replies)
        for (const auto& part : reply.parts) out += part;
    return out;
}

std::string Played(const char* profileName, std::string_view in,
                   std::vector<std::pair<std::string, StoredMessage>>* sent = nullptr,
                   const char* stored = kStored) {
    return PlayedBy(*LoadProfile(profileName).profile, in, sent, stored);
}

TEST_P(Dialogue, AnswersAsAModemDoes) {
    EXPECT_EQ(Played(GetParam().profile, GetParam().in, nullptr, GetParam().stored),
              GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dialogue,
    ::testing::Values(
        DialogueCase{"At", "standard", "AT\r", "\r\nOK\r\n"},
        DialogueCase{"LowerCaseAndLineFeed", "standard", "\nat+cgmm\r", "\r\nTW-100\r\n\r\nOK\r\n"},
        DialogueCase{"NoAtIsIgnored", "standard", "HELLO\r", ""},
        DialogueCase{"Backspace", "standard", "AT+CGMX\bM\r", "\r\nTW-100\r\n\r\nOK\r\n"},
        DialogueCase{"Unknown", "standard", "AT+XYZ\r", "\r\nERROR\r\n"},
        DialogueCase{"Concatenated", "standard", "AT+CMGF=1;+CMGF?\r",
                     "\r\n+CMGF: 1\r\n\r\nOK\r\n"},
        DialogueCase{"StopsAtTheFirstError", "standard", "AT+CGMM;+XYZ;+CGMI\r",
                     "\r\nTW-100\r\n\r\nERROR\r\n"},
        DialogueCase{"ReadQuotedAlpha", "standard", "AT+CMGR=1\r",
                     "\r\n+CMGR: \"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\"\r\n"
                     "Hello\r\n\r\nOK\r\n"},
        DialogueCase{"ReadOmittedAlpha", "bare", "AT+CMGR=1\r",
                     "\r\n+CMGR: \"REC UNREAD\",\"+15551230001\",,\"07/04/30,14:05:09-20\"\r\n"
                     "Hello\r\n\r\nOK\r\n"},
        DialogueCase{"ReadNamedAlphaAndTextOK", "bare", "AT+CMGR=2\r",
                     "\r\n+CMGR: \"REC READ\",\"Telvara\",\"Mum\",\"07/04/30,14:06:00-20\"\r\n"
                     "OK\r\n\r\nOK\r\n"},
        DialogueCase{"ReadStoredHasNoTimestamp", "standard", "AT+CMGR=3\r",
                     "\r\n+CMGR: \"STO UNSENT\",\"5551230002\",\"\",\r\ndraft\r\n\r\nOK\r\n"},
        DialogueCase{"ReadDataAsHex", "standard", "AT+CSCS=\"PCCP437\";+CMGR=4\r",
                     "\r\n+CMGR: \"REC READ\",\"5551230003\",\"\",\"07/04/30,14:07:00-20\"\r\n"
                     "00FF\r\n\r\nOK\r\n"},
        DialogueCase{"EmptySlotError", "standard", "AT+CMGR=9\r", "\r\n+CMS ERROR: 321\r\n"},
        DialogueCase{"EmptySlotOk", "bare", "AT+CMGR=9\r", "\r\nOK\r\n"},
        DialogueCase{"IndexOutOfRange", "bare", "AT+CMGR=256\r", "\r\n+CMS ERROR: 321\r\n"},
        DialogueCase{"ListByStatus", "standard", "AT+CMGL=\"REC READ\"\r",
                     "\r\n+CMGL: 2,\"REC READ\",\"Telvara\",\"Mum\",\"07/04/30,14:06:00-20\"\r\n"
                     "OK\r\n+CMGL: 4,\"REC READ\",\"5551230003\",\"\",\"07/04/30,14:07:00-20\"\r\n"
                     "00FF\r\n\r\nOK\r\n"},
        DialogueCase{"ListUnknownStatus", "standard", "AT+CMGL=\"NEW\"\r",
                     "\r\n+CMS ERROR: 305\r\n"},
        DialogueCase{
            "ListMarksRead", "standard", "AT+CMGL;+CMGL\r",
            "\r\n+CMGL: 1,\"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\"\r\n"
            "Hello\r\n\r\nOK\r\n"},
        DialogueCase{
            "DeleteReadOnes", "standard", "AT+CMGD=1,1;+CMGL=\"ALL\"\r",
            "\r\n+CMGL: 1,\"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\"\r\n"
            "Hello\r\n+CMGL: 3,\"STO UNSENT\",\"5551230002\",\"\",\r\ndraft\r\n\r\nOK\r\n"},
        DialogueCase{"DeleteAll", "standard", "AT+CMGD=1,4;+CMGL=\"ALL\"\r", "\r\nOK\r\n"},
        DialogueCase{"UnknownCharacterSet", "standard", "AT+CSCS=\"EBCDIC\"\r",
                     "\r\n+CME ERROR: 4\r\n"},
        DialogueCase{"UnknownCharacterSetPlain", "bare", "AT+CSCS=\"EBCDIC\"\r", "\r\nERROR\r\n"},
        DialogueCase{"SubscriberNumber", "standard", "AT+CNUM\r",
                     "\r\n+CNUM: \"\",\"5551230009\",129\r\n\r\nOK\r\n"},
        DialogueCase{"CnumOmittedAlpha", "bare", "AT+CNUM\r",
                     "\r\n+CNUM: ,\"5551230009\",129\r\n\r\nOK\r\n"},
        DialogueCase{"PromptThenReport", "standard", "AT+CMGS=\"5551230002\"\rHi\x1A",
                     "\r\n> \r\n+CMGS: 1\r\n\r\nOK\r\n"},
        DialogueCase{"SplitPrompt", "bare", "AT+CMGS=5551230002\r", "\r\n> "},
        DialogueCase{"EscapeCancelsSilently", "standard",
                     "AT+CMGS=5551230002\rHi\x1B"
                     "AT\r",
                     "\r\n> \r\nOK\r\n"},
        DialogueCase{"EscapeAnswered", "bare", "AT+CMGS=5551230002\rHi\x1B", "\r\n> \r\nOK\r\n"},
        DialogueCase{"BadDestination", "standard", "AT+CMGS=\"555-1234\"\r",
                     "\r\n+CMS ERROR: 305\r\n"},
        DialogueCase{"PduLengthMismatch", "standard",
                     "AT+CMGF=0\rAT+CMGS=16\r"
                     "0001030A915515320020"
                     "00F5"
                     "03414243\x1A",
                     "\r\nOK\r\n\r\n> \r\n+CMS ERROR: 304\r\n"},
        DialogueCase{"PduModeRead", "standard", "AT+CMGF=0;+CMGR=4\r",
                     "\r\n+CMGR: 1,\"\",20\r\n"
                     "00"
                     "04"
                     "0A815515320030"
                     "00"
                     "04"
                     "7040034170000A"
                     "02"
                     "00FF"
                     "\r\n\r\nOK\r\n"},
        DialogueCase{"PduModeListsByNumber", "bare", "AT+CMGF=0;+CMGL=2\r",
                     "\r\n+CMGL: 3,2,,17\r\n"
                     "00"
                     "0100"
                     "0A815515320020"
                     "0000"
                     "05"
                     "6479D84C07\r\n\r\nOK\r\n"},
        DialogueCase{"PduModeListingTextStatus", "standard", "AT+CMGF=0;+CMGL=\"ALL\"\r",
                     "\r\n+CMS ERROR: 304\r\n"},
        DialogueCase{"EchoOn", "standard", "ATE1\rAT\r", "\r\nOK\r\nAT\r\r\nOK\r\n"},
        DialogueCase{"ClockWithZone", "standard", "AT+CCLK=\"07/04/30,12:00:00+04\"\r",
                     "\r\nOK\r\n"},
        DialogueCase{"ClockWithoutZone", "bare", "AT+CCLK=\"07/04/30,12:00:00\"\r", "\r\nOK\r\n"},
        DialogueCase{"ClockMalformed", "standard", "AT+CCLK=\"07/13/30,12:00:00\"\r",
                     "\r\nERROR\r\n"},
        // What established SMS tools ask at their start. Each command of a line frames its own
        // information text (V.25ter 5.7.1).
        DialogueCase{"FunctionalitySetAndRead", "standard", "AT+CFUN=1;+CFUN?\r",
                     "\r\n+CFUN: 1\r\n\r\nOK\r\n"},
        DialogueCase{"FunctionalityTest", "standard", "AT+CFUN=?\r",
                     "\r\n+CFUN: (0,1,4),(0,1)\r\n\r\nOK\r\n"},
        DialogueCase{"RadioOffIsNotRegistered", "standard", "AT+CFUN=4;+CFUN?;+CREG?;+COPS?\r",
                     "\r\n+CFUN: 4\r\n\r\n+CREG: 0,0\r\n\r\n+COPS: 0\r\n\r\nOK\r\n"},
        DialogueCase{"FunctionalityUnknown", "standard", "AT+CFUN=7\r", "\r\nERROR\r\n"},
        DialogueCase{"RadioOffSendFails", "standard", "AT+CFUN=0\rAT+CMGS=\"5551230002\"\rHi\x1A",
                     "\r\nOK\r\n\r\n> \r\n+CMS ERROR: 331\r\n"},
        DialogueCase{"PinReady", "standard", "AT+CPIN?\r", "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
        DialogueCase{"PinNotAsked", "standard", "AT+CPIN=\"1234\"\r", "\r\n+CME ERROR: 3\r\n"},
        DialogueCase{"RegistrationWithCell", "standard", "AT+CMEE=1;+CREG=2\rAT+CREG?\r",
                     "\r\nOK\r\n\r\n+CREG: 2,1,\"2A3B\",\"0C4D\"\r\n\r\nOK\r\n"},
        DialogueCase{"RegistrationPlain", "standard", "AT+CREG?;+CGREG=1;+CGREG?\r",
                     "\r\n+CREG: 0,1\r\n\r\n+CGREG: 1,1\r\n\r\nOK\r\n"},
        DialogueCase{"RegistrationTestAndBadValue", "standard", "AT+CGREG=?\rAT+CREG=3\r",
                     "\r\n+CGREG: (0-2)\r\n\r\nOK\r\n\r\nERROR\r\n"},
        DialogueCase{"OperatorLongName", "standard", "AT+COPS?\r",
                     "\r\n+COPS: 0,0,\"Telvara Mobile\"\r\n\r\nOK\r\n"},
        DialogueCase{"OperatorNumericFormat", "standard", "AT+COPS=3,2;+COPS?\r",
                     "\r\n+COPS: 0,2,\"00101\"\r\n\r\nOK\r\n"},
        DialogueCase{"OperatorDeregistered", "standard", "AT+COPS=2;+COPS?;+CREG?\r",
                     "\r\n+COPS: 2\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
        DialogueCase{"OperatorUnknownNetwork", "standard", "AT+COPS=1,2,\"99999\"\r",
                     "\r\n+CME ERROR: 30\r\n"},
        DialogueCase{"OperatorTest", "standard", "AT+COPS=?\r",
                     "\r\n+COPS: (2,\"Telvara Mobile\",\"Telvara\",\"00101\"),,(0-4),(0-2)\r\n"
                     "\r\nOK\r\n"},
        DialogueCase{"SubscriberIdentity", "standard", "AT+CIMI\r",
                     "\r\n001010123456789\r\n\r\nOK\r\n"},
        DialogueCase{"IdentityOfV25ter", "standard", "AT+GMI;+GMM;+GMR;+GSN\r",
                     "\r\nTelvara Wireless\r\n\r\nTW-100\r\n\r\n1.0.3\r\n\r\n356938035643809\r\n"
                     "\r\nOK\r\n"},
        DialogueCase{"IdentityTestForms", "standard", "AT+CGMI=?;+GSN=?;+CIMI=?\r", "\r\nOK\r\n"},
        DialogueCase{"SignalTest", "standard", "AT+CSQ=?\r",
                     "\r\n+CSQ: (0-31,99),(0-7,99)\r\n\r\nOK\r\n"},
        DialogueCase{"StorageTest", "standard", "AT+CPMS=?\r",
                     "\r\n+CPMS: (\"SM\"),(\"SM\"),(\"SM\")\r\n\r\nOK\r\n"},
        DialogueCase{"StorageRead", "standard", "AT+CPMS?\r",
                     "\r\n+CPMS: \"SM\",4,255,\"SM\",4,255,\"SM\",4,255\r\n\r\nOK\r\n"},
        DialogueCase{"StorageSetThree", "standard", "AT+CPMS=\"SM\",\"SM\",\"SM\"\r",
                     "\r\n+CPMS: 4,255,4,255,4,255\r\n\r\nOK\r\n"},
        DialogueCase{"StorageCountsFollowDeletes", "standard", "AT+CMGD=1;+CPMS=\"SM\"\r",
                     "\r\n+CPMS: 3,255,3,255,3,255\r\n\r\nOK\r\n"},
        DialogueCase{"StorageNotThere", "standard", "AT+CPMS=\"SM\",\"ME\"\r",
                     "\r\n+CMS ERROR: 302\r\n"},
        DialogueCase{"ServiceCentreRead", "standard", "AT+CSCA?\r",
                     "\r\n+CSCA: \"+15550000000\",145\r\n\r\nOK\r\n"},
        DialogueCase{"ServiceCentreSet", "standard", "AT+CSCA=\"5550000099\",129;+CSCA?\r",
                     "\r\n+CSCA: \"5550000099\",129\r\n\r\nOK\r\n"},
        DialogueCase{"ServiceCentreNotADialString", "standard", "AT+CSCA=\"555-0000\"\r",
                     "\r\nERROR\r\n"},
        DialogueCase{"NoServiceCentreNoSend", "standard",
                     "AT+CSCA=\"\"\rAT+CMGS=\"5551230002\"\rHi\x1A",
                     "\r\nOK\r\n\r\n> \r\n+CMS ERROR: 330\r\n"},
        DialogueCase{"HeaderValuesHiddenByDefault", "standard", "AT+CSDH?;+CSDH=?\r",
                     "\r\n+CSDH: 0\r\n\r\n+CSDH: (0,1)\r\n\r\nOK\r\n"},
        DialogueCase{"HeaderValuesOfARead", "standard", "AT+CSDH=1;+CMGR=1\r",
                     "\r\n+CMGR: \"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\","
                     "145,4,0,0,\"+15550000000\",145,5\r\nHello\r\n\r\nOK\r\n"},
        DialogueCase{"HeaderValuesOfAStoredRead", "standard", "AT+CSDH=1;+CMGR=3\r",
                     "\r\n+CMGR: \"STO UNSENT\",\"5551230002\",\"\",129,1,0,0,,\"+15550000000\","
                     "145,5\r\ndraft\r\n\r\nOK\r\n"},
        DialogueCase{
            "HeaderValuesOfAListing", "standard", "AT+CSDH=1;+CMGL=\"REC READ\"\r",
            "\r\n+CMGL: 2,\"REC READ\",\"Telvara\",\"Mum\",\"07/04/30,14:06:00-20\",208,2\r\n"
            "OK\r\n+CMGL: 4,\"REC READ\",\"5551230003\",\"\",\"07/04/30,14:07:00-20\",129,2\r\n"
            "00FF\r\n\r\nOK\r\n"},
        DialogueCase{"TextModeParameters", "standard",
                     "AT+CSMP?\rAT+CSMP=17,\"07/05/01,00:00:00+00\",0,8;+CSMP?\r",
                     "\r\n+CSMP: 17,167,0,0\r\n\r\nOK\r\n"
                     "\r\n+CSMP: 17,\"07/05/01,00:00:00+00\",0,8\r\n\r\nOK\r\n"},
        DialogueCase{"TextModeParametersOutOfRange", "standard", "AT+CSMP=17,167,0,256\r",
                     "\r\nERROR\r\n"},
        DialogueCase{"VerboseErrors", "standard", "AT+CMEE=2\rAT+CSCS=\"EBCDIC\"\rAT+CMGR=300\r",
                     "\r\nOK\r\n\r\n+CME ERROR: operation not supported\r\n"
                     "\r\n+CMS ERROR: invalid memory index\r\n"},
        DialogueCase{"ErrorsOffStillGiveCms", "standard",
                     "AT+CMEE=0\rAT+CSCS=\"EBCDIC\"\rAT+CMGR=300\r",
                     "\r\nOK\r\n\r\nERROR\r\n\r\n+CMS ERROR: 321\r\n"},
        DialogueCase{"ErrorReportingTestAndRange", "standard", "AT+CMEE=?\rAT+CMEE=3\r",
                     "\r\n+CMEE: (0-2)\r\n\r\nOK\r\n\r\nERROR\r\n"},
        DialogueCase{"DeleteTestListsUsedIndexes", "standard",
                     "AT+CMGD=2;+CMGD=?\rAT+CMGD=4;+CMGD=?\r",
                     "\r\n+CMGD: (1,3,4),(0-4)\r\n\r\nOK\r\n\r\n+CMGD: (1,3),(0-4)\r\n\r\nOK\r\n"},
        DialogueCase{"DeleteTestRuns", "standard", "AT+CMGD=?\r",
                     "\r\n+CMGD: (1-4),(0-4)\r\n\r\nOK\r\n"},
        DialogueCase{
            "DeleteReadAndSent", "standard", "AT+CMGD=1,2;+CMGL=\"ALL\"\r",
            "\r\n+CMGL: 1,\"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\"\r\n"
            "Hello\r\n+CMGL: 3,\"STO UNSENT\",\"5551230002\",\"\",\r\ndraft\r\n\r\nOK\r\n"},
        DialogueCase{
            "DeleteAllButUnread", "standard", "AT+CMGD=1,3;+CMGL=\"ALL\"\r",
            "\r\n+CMGL: 1,\"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\"\r\n"
            "Hello\r\n\r\nOK\r\n"},
        DialogueCase{"DeleteFlagOutOfRange", "standard", "AT+CMGD=1,5\r", "\r\nERROR\r\n"},
        // PDU mode: SMS-DELIVER PDUs in each coding (TS 23.040 9.2.2.1, TS 23.038 4).
        DialogueCase{"PduReadSevenBit", "standard", "AT+CMGF=0;+CMGR=1\r",
                     "\r\n+CMGR: 0,\"\",25\r\n"
                     "00"
                     "04"
                     "0B915155210300F1"
                     "00"
                     "00"
                     "7040034150900A"
                     "06"
                     "C8346853AE01"
                     "\r\n\r\nOK\r\n",
                     kCodings},
        DialogueCase{"PduReadUcs2FromAName", "bare", "AT+CMGF=0;+CMGR=2\r",
                     "\r\n+CMGR: 1,,32\r\n"
                     "00"
                     "04"
                     "0DD0D432DB1E968701"
                     "00"
                     "08"
                     "70400341600040"
                     "0C"
                     "041F04400438043204350442"
                     "\r\n\r\nOK\r\n",
                     kCodings},
        DialogueCase{"PduListAll", "standard", "AT+CMGF=0;+CMGL=4\r",
                     "\r\n+CMGL: 1,0,\"\",25\r\n"
                     "00040B915155210300F100007040034150900A06C8346853AE01\r\n"
                     "+CMGL: 2,1,\"\",32\r\n"
                     "00040DD0D432DB1E9687010008704003416000400C041F04400438043204350442\r\n"
                     "\r\nOK\r\n",
                     kCodings}),
    [](const auto& info) { return std::string(info.param.name); });

// What modems in the field add to the dialogue, each a profile key.
class FieldDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(FieldDialogue, PlaysTheProfile) {
    const auto parsed = ParseProfile(GetParam().profile);
    ASSERT_TRUE(parsed.profile) << parsed.error;
    Profile profile = *parsed.profile;
    profile.answers["+CSQ"] = {"+CSQ: 21,99"};
    EXPECT_EQ(PlayedBy(profile, GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldDialogue,
    ::testing::Values(
        DialogueCase{"OwnLineBeforeTheAnswer", "unsolicited-at before-answer ^RSSI:15\n", "AT\r",
                     "\r\n^RSSI:15\r\n\r\nOK\r\n"},
        DialogueCase{"OwnLineRightAfterTheAnswer", "unsolicited-at after-answer +CREG: 1\n", "AT\r",
                     "\r\nOK\r\n\r\n+CREG: 1\r\n"},
        DialogueCase{"OwnLineBetweenReadHeaderAndText",
                     "unsolicited-at after-read-header +CTZV: +4,0\n", "AT+CMGR=1\r",
                     "\r\n+CMGR: \"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\"\r\n"
                     "\r\n+CTZV: +4,0\r\nHello\r\n\r\nOK\r\n"},
        DialogueCase{
            "OwnLineBetweenListedMessages", "unsolicited-at between-listed +CMTI: \"SM\",3\n",
            "AT+CMGL=\"REC READ\"\r",
            "\r\n+CMGL: 2,\"REC READ\",\"Telvara\",\"Mum\",\"07/04/30,14:06:00-20\"\r\nOK\r\n"
            "\r\n+CMTI: \"SM\",3\r\n"
            "+CMGL: 4,\"REC READ\",\"5551230003\",\"\",\"07/04/30,14:07:00-20\"\r\n00FF\r\n"
            "\r\nOK\r\n"},
        DialogueCase{"OwnLinesAroundTheSend",
                     "unsolicited-at before-prompt +CREG: 1\nunsolicited-at before-report ^A\n"
                     "unsolicited-at after-report ^B\n",
                     "AT+CMGS=5551230002\rHi\x1A",
                     "\r\n+CREG: 1\r\n\r\n> \r\n^A\r\n\r\n+CMGS: 1\r\n\r\n^B\r\n\r\nOK\r\n"},
        DialogueCase{"NoBlankAfterTheColon", "colon-blank off\n",
                     "AT+CSQ\rAT+CMGL=\"REC UNREAD\"\r",
                     "\r\n+CSQ:21,99\r\n\r\nOK\r\n"
                     "\r\n+CMGL:1,\"REC UNREAD\",\"+15551230001\",\"\",\"07/04/30,14:05:09-20\"\r\n"
                     "Hello\r\n\r\nOK\r\n"},
        DialogueCase{"BlankAfterEachCommaButNotInTheText", "comma-blank on\n",
                     "AT+CSQ\rAT+CMGR=2\r",
                     "\r\n+CSQ: 21, 99\r\n\r\nOK\r\n"
                     "\r\n+CMGR: \"REC READ\", \"Telvara\", \"Mum\", \"07/04/30,14:06:00-20\"\r\n"
                     "OK\r\n\r\nOK\r\n"},
        DialogueCase{"BannerOnceAfterAnAnswer", "banner RDY\nbanner SMS Ready\nbanner-after 2\n",
                     "AT\rAT\r", "\r\nOK\r\n\r\nRDY\r\n\r\nSMS Ready\r\n\r\nOK\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldProfile, UnknownPlaceIsRefused) {
    EXPECT_FALSE(ParseProfile("unsolicited-at nowhere +CREG: 1\n").profile);
    EXPECT_FALSE(ParseProfile("unsolicited-at before-answer\n").profile);
}

TEST(DialogueSending, TextGoesToTheNetworkInTheCharacterSet) {
    std::vector<std::pair<std::string, StoredMessage>> sent;
    Played("standard", "AT+CSCS=\"HEX\"\rAT+CMGS=5551230002\r48656C6C6F\x1A", &sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "5551230002");
    EXPECT_EQ(sent[0].second.body, "Hello");
    EXPECT_EQ(sent[0].second.address, "5551230009");
    EXPECT_FALSE(sent[0].second.data);
}

// TS 27.005 3.5.1: text mode sends in the coding of AT+CSMP; the 7-bit alphabet has no "☺".
TEST(DialogueSending, TextModeCodingFollowsTextModeParameters) {
    std::vector<std::pair<std::string, StoredMessage>> sent;
    Played("standard",
           "AT+CSCS=\"UCS2\"\rAT+CMGS=5551230002\r00480069263A\x1A"
           "AT+CSMP=17,167,0,8\rAT+CMGS=5551230002\r00480069263A\x1A"
           "AT+CSMP=17,167,0,4\rAT+CMGS=5551230002\r00FF\x1A",
           &sent);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].second.body, "Hi?");
    EXPECT_EQ(sent[1].second.body, "Hi☺");
    EXPECT_TRUE(sent[2].second.data);
    EXPECT_EQ(sent[2].second.body, std::string("\x00\xFF", 2));
}

TEST(DialogueSending, MoreThanOneMessageHoldsIsRefused) {
    std::vector<std::pair<std::string, StoredMessage>> sent;
    const std::string out = Played("standard",
                                   "AT+CMGS=5551230002\r" + std::string(160, 'a') + "\x1A" +
                                       "AT+CMGS=5551230002\r" + std::string(161, 'a') + "\x1A",
                                   &sent);
    EXPECT_EQ(out, "\r\n> \r\n+CMGS: 1\r\n\r\nOK\r\n\r\n> \r\n+CMS ERROR: 305\r\n");
    EXPECT_EQ(sent.size(), 1u);
}

TEST(DialogueSending, PduDataGoesToTheNetwork) {
    std::vector<std::pair<std::string, StoredMessage>> sent;
    const std::string out = Played("standard",
                                   "AT+CMGF=0\rAT+CMGS=15\r0001030A915515320020"
                                   "00F5"
                                   "03414243\x1A",
                                   &sent);
    EXPECT_EQ(out, "\r\nOK\r\n\r\n> \r\n+CMGS: 1\r\n\r\nOK\r\n");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "+5551230002");
    EXPECT_TRUE(sent[0].second.data);
    EXPECT_EQ(sent[0].second.body, "ABC");
}

TEST(DialogueIndications, CmtiOnlyWhenAskedAndNotDuringText) {
    const Profile profile = *LoadProfile("standard").profile;
    MessageStore store;
    ModemEngine engine(profile, store, "", nullptr);
    Replies replies;
    engine.Receive("ATE0\r", replies);
    EXPECT_TRUE(engine.Deliver({}, replies));  // not asked for: stored quietly
    replies.clear();
    engine.Receive("AT+CNMI=2,1,0,0,0\rAT+CMGS=1\r", replies);
    replies.clear();
    EXPECT_TRUE(engine.Deliver({}, replies));
    EXPECT_TRUE(replies.empty());  // held back while the text is typed
    engine.Receive("\x1B", replies);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].parts.front(), "\r\n+CMTI: \"SM\",2\r\n");
}

TEST(DialogueIndications, ProfileCanRepeatAnIndication) {
    Profile profile = *ParseProfile("indications on\nindication-repeat 3\n").profile;
    MessageStore store;
    ModemEngine engine(profile, store, "", nullptr);
    Replies replies;
    EXPECT_TRUE(engine.Deliver({}, replies));
    ASSERT_EQ(replies.size(), 3u);
    for (const auto& reply : replies) EXPECT_EQ(reply.parts.front(), "\r\n+CMTI: \"SM\",1\r\n");
}

TEST(DialogueIndications, ProfileCanAnnounceFromTheStart) {
    Profile profile = *ParseProfile("indications on\n").profile;
    MessageStore store;
    ModemEngine engine(profile, store, "", nullptr);
    Replies replies;
    EXPECT_TRUE(engine.Deliver({}, replies));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].parts.front(), "\r\n+CMTI: \"SM\",1\r\n");
}

}  // namespace
