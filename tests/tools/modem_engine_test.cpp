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

struct DialogueCase {
    const char* name;
    const char* profile;
    const char* in;
    const char* out;
};

class Dialogue : public ::testing::TestWithParam<DialogueCase> {};

std::string Played(const char* profileName, std::string_view in,
                   std::vector<std::pair<std::string, StoredMessage>>* sent = nullptr) {
    const Profile profile = *LoadProfile(profileName).profile;
    MessageStore store;
    std::string error;
    StoreFiledMessages(ParseMessageFile(kStored).messages, store, error);
    ModemEngine engine(profile, store, "5551230009",
                       [&](const std::string& to, const StoredMessage& message) {
                           if (sent)
                               sent->emplace_back(to, message);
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

TEST_P(Dialogue, AnswersAsAModemDoes) {
    EXPECT_EQ(Played(GetParam().profile, GetParam().in), GetParam().out);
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
                     "\r\nERROR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogueSending, TextGoesToTheNetworkInTheCharacterSet) {
    std::vector<std::pair<std::string, StoredMessage>> sent;
    Played("standard", "AT+CSCS=\"HEX\"\rAT+CMGS=5551230002\r48656C6C6F\x1A", &sent);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "5551230002");
    EXPECT_EQ(sent[0].second.body, "Hello");
    EXPECT_EQ(sent[0].second.address, "5551230009");
    EXPECT_FALSE(sent[0].second.data);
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
