// What the driver keeps of how its last exchange ended: the final result line and a send's
// report, which callers need to say why an operation failed and whether to send again.
#include "telvara_fixture.h"

namespace {

// The first list answers AT+CMGS, the second the text sent after the prompt. An empty list means
// that the modem stays silent.
struct SendEnd {
    const char* name;
    std::vector<std::string> afterCommand;
    std::vector<std::string> afterText;
    bool sent;
    const char* finalResult;
    const char* sendReport;
};

class LastSendEnd : public TelvaraTest, public ::testing::WithParamInterface<SendEnd> {
protected:
    // Scripts the text and the PDU form of the same send, so both tests share one table. The PDU
    // has 28 hex digits, 14 octets; AT+CMGS counts them without the leading service centre octet,
    // hence 13. The text ends in 0x1A instead of a CR.
    void SetUp() override {
        Answer("AT+CMGF=1", {"\r\nOK\r\n"});
        Answer("AT+CMGF=0", {"\r\nOK\r\n"});
        Answer("AT+CMGS=5551234567", GetParam().afterCommand);
        Answer("AT+CMGS=13", GetParam().afterCommand);
        port->Answer("Hi\x1A", GetParam().afterText);
        port->Answer("0001030A91551532547600F5014E\x1A", GetParam().afterText);
    }
    void ExpectEnd() const {
        EXPECT_EQ(driver->LastExchangeEnd().finalResult, GetParam().finalResult);
        EXPECT_EQ(driver->LastExchangeEnd().sendReport, GetParam().sendReport);
    }
};

TEST_P(LastSendEnd, OfATextSend) {
    EXPECT_EQ(driver->SendMessage("5551234567", "Hi"), GetParam().sent);
    ExpectEnd();
}

// The mode switch is answered with OK. In the NoPrompt row the kept result must still be empty, so
// an OK there would mean that the switch had overwritten the end of the send.
TEST_P(LastSendEnd, OfAPduSendNotOfTheModeSwitchAfterIt) {
    EXPECT_EQ(driver->SendMessageTPDU("5551234567", "4E"), GetParam().sent);
    ExpectEnd();
}

// The final result decides, not the reference: "+CMGS: 1" followed by ERROR is a failure. The
// report is kept even then, and also when silence follows it, because a caller who sees a
// reference knows that sending again may deliver the message twice.
const SendEnd kSendEnds[] = {
    {"Sent", {"\r\n> "}, {"\r\n+CMGS: 7\r\n\r\nOK\r\n"}, true, "OK\r\n", "+CMGS: 7\r\n"},
    {"RefusedInsteadOfPrompt", {"\r\n+CMS ERROR: 330\r\n"}, {}, false, "+CMS ERROR: 330\r\n", ""},
    {"RefusedAfterTheText",
     {"\r\n> "},
     {"\r\n+CMS ERROR: 500\r\n"},
     false,
     "+CMS ERROR: 500\r\n",
     ""},
    {"ErrorAfterAReference",
     {"\r\n> "},
     {"\r\n+CMGS: 1\r\n\r\nERROR\r\n"},
     false,
     "ERROR\r\n",
     "+CMGS: 1\r\n"},
    {"ReferenceThenSilence", {"\r\n> "}, {"\r\n+CMGS: 2\r\n"}, false, "", "+CMGS: 2\r\n"},
    {"NoPrompt", {}, {}, false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Answers, LastSendEnd, ::testing::ValuesIn(kSendEnds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TelvaraTest, EachExchangeForgetsHowTheLastOneEnded) {
    Answer("AT+CSCS=\"EBCDIC\"", {"\r\n+CME ERROR: 4\r\n"});
    Answer("AT+CSCS=\"HEX\"", {"\r\nOK\r\n"});
    EXPECT_FALSE(driver->SetCharacterSet("EBCDIC"));
    EXPECT_EQ(driver->LastExchangeEnd().finalResult, "+CME ERROR: 4\r\n");
    EXPECT_TRUE(driver->SetCharacterSet("HEX"));
    EXPECT_EQ(driver->LastExchangeEnd().finalResult, "OK\r\n");
    // The previous OK must not linger here, or a command without an answer would look accepted.
    EXPECT_FALSE(driver->SetCharacterSet("PCCP437"));  // no answer
    EXPECT_EQ(driver->LastExchangeEnd().finalResult, "");
}

// The error must be taken as a final result, not as the text of the manufacturer line.
TEST_F(TelvaraTest, AnErrorWhereAnAnswerLineBelongsEndsTheExchange) {
    Answer("AT+CGMI", {"\r\n+CME ERROR: 10\r\n"});
    std::string manufacturer;
    EXPECT_FALSE(driver->GetManufacturerID(manufacturer));
    EXPECT_EQ(driver->LastExchangeEnd().finalResult, "+CME ERROR: 10\r\n");
}

TEST_F(TelvaraTest, AListingEndsWithItsFinalResult) {
    Answer("AT+CMGL=\"ALL\"", {"\r\n+CMS ERROR: 302\r\n"});
    ASSERT_TRUE(driver->ListMessages());
    // Starts as true, so the false below can only come from CheckListEnd. ListMessages succeeds
    // once the listing is started; the modem's error shows later, while the events are pumped.
    bool ok = true;
    pump->PumpUntil([&] { return driver->CheckListEnd(ok); },
                    EventPump::Clock::now() + std::chrono::seconds(1));
    EXPECT_FALSE(ok);
    EXPECT_EQ(driver->LastExchangeEnd().finalResult, "+CMS ERROR: 302\r\n");
}

}  // namespace
