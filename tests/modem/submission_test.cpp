/*
 * Checks message sending from the bytes up: first the PDU builder and the input checks alone, then
 * whole sends through a driver whose modem is scripted. A send sets the mode with AT+CMGF, writes
 * AT+CMGS, waits for the "> " prompt, writes the text ended by Ctrl-Z, then waits for "+CMGS:" and
 * "OK". Answers have to be registered before the send, since they are matched against the exact
 * text written. The dialogues are judged by the return value, by Busy and by port->written, which
 * starts with what Connect wrote.
 */
#include "submission_checks.h"
#include "submit_pdu.h"
#include "telvara_fixture.h"

namespace {

struct PduCase {
    const char* name;
    const char* number;
    std::string userData;
    std::string pdu;
    int length;
};

class SubmitPdu : public ::testing::TestWithParam<PduCase> {};

// The length is one less than the whole octets in the string: the worked example has 36 hex
// digits, so 18 octets and a length of 17.
TEST_P(SubmitPdu, FieldsAndLength) {
    const auto& c = GetParam();
    const std::string pdu = BuildSubmitPdu(c.number, c.userData);
    EXPECT_EQ(pdu, c.pdu);
    EXPECT_EQ(SubmitPduLength(pdu), c.length);
}

// The digits of the number are swapped in pairs, 1234567890 becoming 2143658709, and the octet
// before the user data counts its octets: 30 hex digits give 0F, 280 give 8C (140). "ABC" counts
// as one octet, as 3 / 2 is 1, yet all three digits stay in the string. "123" becomes 213, which
// makes 19 digits in all: 9 whole octets, length 8.
const PduCase kPduCases[] = {
    {"WorkedExample", "1234567890", "48656C6C6F", "0001030A91214365870900F50548656C6C6F", 17},
    {"EmptyUserData", "1234567890", "", "0001030A91214365870900F500", 12},
    {"FifteenOctets", "1234567890", std::string(30, 'A'),
     "0001030A91214365870900F50F" + std::string(30, 'A'), 27},
    {"SixteenOctets", "1234567890", std::string(32, 'A'),
     "0001030A91214365870900F510" + std::string(32, 'A'), 28},
    {"OddDigitsCountWholeOctets", "1234567890", "ABC", "0001030A91214365870900F501ABC", 13},
    {"LongNumberIsCutToTen", "123456789012", "", "0001030A91214365870900F500", 12},
    {"ShortNumberGivesWhatItHas", "123", "", "0001030A9121300F500", 8},
    {"MostOctets", "1234567890", std::string(280, '0'),
     "0001030A91214365870900F58C" + std::string(280, '0'), 152},
};

INSTANTIATE_TEST_SUITE_P(Pdus, SubmitPdu, ::testing::ValuesIn(kPduCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubmissionChecks, WhatMayBeSent) {
    EXPECT_TRUE(IsDialString("+15551234567"));
    EXPECT_TRUE(IsDialString("5551234567"));
    EXPECT_FALSE(IsDialString(""));
    EXPECT_FALSE(IsDialString("+"));
    // A CR ends an AT command, so the rest of this number would run as a second one.
    EXPECT_FALSE(IsDialString("555\r\nAT+CMGD=1"));
    EXPECT_FALSE(IsDialString("\"555\""));
    EXPECT_FALSE(IsDialString("555 1234"));
    EXPECT_TRUE(IsPduDestination("5551234567"));
    // Ten characters long, but the plus is not a digit.
    EXPECT_FALSE(IsPduDestination("+555123456"));
    EXPECT_FALSE(IsPduDestination("55512345678"));
    EXPECT_TRUE(IsSendableText("Hello, world"));
    // Ctrl-Z ends the message, so what follows it would reach the modem as a command. The literal
    // is in two parts because a hex escape takes in every hex digit after it: joined, the A of AT
    // would become part of the escape.
    EXPECT_FALSE(
        IsSendableText("early\x1A"
                       "AT+CMGD=1"));
    // Escape abandons the text entry at the modem.
    EXPECT_FALSE(IsSendableText("cancel\x1B"));
    EXPECT_TRUE(IsPduUserData(""));
    EXPECT_TRUE(IsPduUserData("00ff"));
    EXPECT_TRUE(IsPduUserData(std::string(280, 'F')));
    // The limit is 140 octets: 280 digits pass, 282 do not.
    EXPECT_FALSE(IsPduUserData(std::string(282, 'F')));
    EXPECT_FALSE(IsPduUserData("ABC"));
    EXPECT_FALSE(IsPduUserData("0G"));
}

class Submission : public TelvaraTest {
protected:
    // Only registers the answers to both mode switches; they arrive once the driver writes the
    // commands. A test that needs a failing switch registers its own answer instead.
    void ModeSwitchesSucceed() {
        Answer("AT+CMGF=1", {"\r\nOK\r\n"});
        Answer("AT+CMGF=0", {"\r\nOK\r\n"});
    }
};

TEST_F(Submission, TextMessageDialogue) {
    ModeSwitchesSucceed();
    Answer("AT+CMGS=+15551234567", {"\r\n> "});
    // Goes to the port directly, because the fixture's Answer would add a CR, while the text ends
    // with Ctrl-Z and has to match exactly.
    port->Answer("Hello\x1A", {"\r\n+CMGS: 4\r\n", "\r\nOK\r\n"});
    EXPECT_TRUE(driver->SendMessage("+15551234567", "Hello"));
    EXPECT_EQ(port->written, kOpening + "AT+CMGF=1\rAT+CMGS=+15551234567\rHello\x1A");
    EXPECT_FALSE(driver->Busy());
}

TEST_F(Submission, PduDialogueSwitchesBackToText) {
    ModeSwitchesSucceed();
    // 17 is the length of the PDU below, not of its hex digits. The prompt has no line end of its
    // own and arrives apart from the CR LF before it.
    Answer("AT+CMGS=17", {"\r\n", "> "});
    port->Answer("0001030A91214365870900F50548656C6C6F\x1A", {"\r\n+CMGS: 5\r\n\r\nOK\r\n"});
    EXPECT_TRUE(driver->SendMessageTPDU("1234567890", "48656C6C6F"));
    // The closing AT+CMGF=1 puts the modem back into text mode once the report is in.
    EXPECT_EQ(port->written,
              kOpening + "AT+CMGF=0\rAT+CMGS=17\r0001030A91214365870900F50548656C6C6F\x1A"
              "AT+CMGF=1\r");
}

// The network's report often takes longer than a command's answer may (15 s and more): a
// message that went out is no failure, or the user sends it twice.
TEST_F(Submission, ReportLaterThanACommandsAnswerStillSucceeds) {
    ModeSwitchesSucceed();
    // Past the command's deadline but within the report's. If the two deadlines ever came closer
    // than this, the test would no longer tell them apart, so it stops at the assertion. The delay
    // is compared with the deadline, not slept through.
    const auto late = driver->Deadlines().command + std::chrono::seconds(5);
    ASSERT_LT(late, driver->Deadlines().report);
    Answer("AT+CMGS=5551234567", {"\r\n> "});
    // One octet of user data, 4E, gives 12 + 1 = 13.
    Answer("AT+CMGS=13", {"\r\n> "});
    port->AnswerAfter("Hi\x1A", late, {"\r\n+CMGS: 4\r\n\r\nOK\r\n"});
    port->AnswerAfter("0001030A91551532547600F5014E\x1A", late, {"\r\n+CMGS: 5\r\n\r\nOK\r\n"});
    EXPECT_TRUE(driver->SendMessage("5551234567", "Hi"));
    EXPECT_TRUE(driver->SendMessageTPDU("5551234567", "4E"));
}

// What comes after Ctrl-Z besides the report and its "OK": the modem's own status lines and
// lines it does not explain, before the report or between it and the final result.
struct GoodSend {
    const char* name;
    std::vector<std::string> afterText;
};

class SendSucceeds : public Submission, public ::testing::WithParamInterface<GoodSend> {};

// Both forms of sending get the same pieces after Ctrl-Z, so the rule for reading the report is
// held for each of them.
TEST_P(SendSucceeds, TextAndPdu) {
    ModeSwitchesSucceed();
    Answer("AT+CMGS=5551234567", {"\r\n> "});
    Answer("AT+CMGS=13", {"\r\n> "});
    port->Answer("Hi\x1A", GetParam().afterText);
    port->Answer("0001030A91551532547600F5014E\x1A", GetParam().afterText);
    EXPECT_TRUE(driver->SendMessage("5551234567", "Hi"));
    EXPECT_TRUE(driver->SendMessageTPDU("5551234567", "4E"));
    EXPECT_FALSE(driver->Busy());
}

// The pieces also vary how lines fall into receive events: the report and "OK" come together in
// one piece or apart, with other lines in between.
const GoodSend kGoodSends[] = {
    {"StatusLineBeforeTheReport", {"\r\n+CREG: 1\r\n", "\r\n+CMGS: 12\r\n\r\nOK\r\n"}},
    {"StatusLineBeforeOk", {"\r\n+CMGS: 12\r\n", "\r\n^RSSI:15\r\n", "\r\nOK\r\n"}},
    {"NoiseAroundTheReport", {"\r\n#~noise~#\r\n\r\n+CMGS: 12\r\n\r\n#~noise~#\r\n\r\nOK\r\n"}},
    {"NoBlankAfterTheColon", {"\r\n+CMGS:12\r\n\r\nOK\r\n"}},
};

INSTANTIATE_TEST_SUITE_P(Reports, SendSucceeds, ::testing::ValuesIn(kGoodSends),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailedSend {
    const char* name;
    std::vector<std::string> afterCommand;
    std::vector<std::string> afterText;
};

class SendFails : public Submission, public ::testing::WithParamInterface<FailedSend> {};

// The PDU send follows the failed text send on the same driver, so it also shows that the first
// failure leaves nothing behind that blocks or answers the second.
TEST_P(SendFails, TextAndPduWithBusyCleared) {
    ModeSwitchesSucceed();
    Answer("AT+CMGS=5551234567", GetParam().afterCommand);
    Answer("AT+CMGS=13", GetParam().afterCommand);
    port->Answer("Hi\x1A", GetParam().afterText);
    port->Answer("0001030A91551532547600F5014E\x1A", GetParam().afterText);
    EXPECT_FALSE(driver->SendMessage("5551234567", "Hi"));
    EXPECT_FALSE(driver->Busy());
    // Drops the output of the text send, so that the check of the ending below sees the PDU send
    // alone.
    port->written.clear();
    EXPECT_FALSE(driver->SendMessageTPDU("5551234567", "4E"));
    EXPECT_FALSE(driver->Busy());
    // Text mode is restored after a failed PDU send too, whether the prompt or the report was
    // missing.
    EXPECT_TRUE(port->written.ends_with("AT+CMGF=1\r"));
}

// An empty list means that nothing arrives, and the pump then ends the wait as if its deadline had
// passed. "OK" without "+CMGS:" is no success, nor is "+CMGS:" followed by an error.
const FailedSend kFailedSends[] = {
    {"ErrorInsteadOfPrompt", {"\r\n+CMS ERROR: 302\r\n"}, {}},
    {"RefusedAfterTheText", {"\r\n> "}, {"\r\n+CMS ERROR: 500\r\n"}},
    {"ReportWithoutCmgs", {"\r\n> "}, {"\r\nOK\r\n", "\r\nOK\r\n"}},
    {"ReportButErrorAfter", {"\r\n> "}, {"\r\n+CMGS: 1\r\n\r\nERROR\r\n"}},
    {"NoReport", {"\r\n> "}, {}},
};

INSTANTIATE_TEST_SUITE_P(Answers, SendFails, ::testing::ValuesIn(kFailedSends),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Submission, LinesBeforeThePromptAreNoRefusal) {
    ModeSwitchesSucceed();
    Answer("AT+CMGS=5551234567", {"\r\n+CREG: 1\r\n", "\r\n#~garbage~#\r\n", "\r\n> "});
    port->Answer("Hi\x1A", {"\r\n+CMGS: 4\r\n\r\nOK\r\n"});
    EXPECT_TRUE(driver->SendMessage("5551234567", "Hi"));
}

// A status line is neither prompt nor refusal, so the wait runs out. The Escape matters because a
// modem that had entered text entry after all would take the next command as message text.
TEST_F(Submission, LinesButNoPromptCancelTheSendWithEscape) {
    ModeSwitchesSucceed();
    Answer("AT+CMGS=5551234567", {"\r\n+CREG: 1\r\n"});
    EXPECT_FALSE(driver->SendMessage("5551234567", "Hi"));
    EXPECT_EQ(port->written, kOpening + "AT+CMGF=1\rAT+CMGS=5551234567\r\x1B");
}

TEST_F(Submission, NoPromptCancelsTheSendWithEscape) {
    ModeSwitchesSucceed();
    EXPECT_FALSE(driver->SendMessage("5551234567", "Hi"));
    EXPECT_EQ(port->written, kOpening + "AT+CMGF=1\rAT+CMGS=5551234567\r\x1B");
}

// Neither AT+CMGS nor a switch back to text follows, as the mode was not changed.
TEST_F(Submission, FailedModeSwitchSendsNothingMore) {
    Answer("AT+CMGF=0", {"\r\nERROR\r\n"});
    EXPECT_FALSE(driver->SendMessageTPDU("5551234567", "4E"));
    EXPECT_EQ(port->written, kOpening + "AT+CMGF=0\r");
}

struct RefusedInput {
    const char* name;
    const char* number;
    std::string text;
    bool pdu;
};

class RefusesInput : public Submission, public ::testing::WithParamInterface<RefusedInput> {};

// The input is checked before the mode switch, so not even AT+CMGF goes out. The switches are
// scripted to succeed, so a refusal cannot come from them.
TEST_P(RefusesInput, WritingNothing) {
    ModeSwitchesSucceed();
    const auto& c = GetParam();
    EXPECT_FALSE(c.pdu ? driver->SendMessageTPDU(c.number, c.text)
                       : driver->SendMessage(c.number, c.text));
    EXPECT_EQ(port->written, kOpening + "");
}

// The split literal in CtrlZInText keeps the A of AT out of the hex escape. A plus is refused for
// the PDU form, which takes exactly ten digits, though the text form accepts it.
const RefusedInput kRefusedInputs[] = {
    {"CommandInNumber", "5551234567\rAT+CMGD=1", "Hi", false},
    {"CommandAfterSemicolonInNumber", "5551234567;+CMGD=1,4", "Hi", false},
    {"QuotedNumber", "\"5551234567\"", "Hi", false},
    {"EmptyNumber", "", "Hi", false},
    {"CtrlZInText", "5551234567",
     "Hi\x1A"
     "AT+CMGD=1\r",
     false},
    {"EscInText", "5551234567", "Hi\x1B", false},
    {"PduNumberNotTenDigits", "+15551234567", "4E", true},
    {"PduNumberWithDashes", "555-123-45", "4E", true},
    {"PduPlaceholderText", "To Phone Number", "4E", true},
    {"PduOddDigits", "5551234567", "ABC", true},
    {"PduNotHex", "5551234567", "4G", true},
    {"PduTooLong", "5551234567", std::string(282, 'A'), true},
};

INSTANTIATE_TEST_SUITE_P(Inputs, RefusesInput, ::testing::ValuesIn(kRefusedInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Submission, ClosedPortSendsNothing) {
    driver->Disconnect();
    EXPECT_FALSE(driver->SendMessage("5551234567", "Hi"));
    EXPECT_FALSE(driver->SendMessageTPDU("5551234567", "4E"));
    EXPECT_EQ(port->written, kOpening + "");
}

TEST_F(Submission, NestedSendIsRefusedWhileOneIsInFlight) {
    ModeSwitchesSucceed();
    Answer("AT+CMGS=5551234567", {"\r\n> "});
    port->Answer("Hi\x1A", {"\r\n+CMGS: 4\r\n", "\r\nOK\r\n"});
    // Starts as true, so the check below fails if the handler never gets to the nested call.
    bool nested = true;
    pump->betweenEvents = [&] {
        // Waits until the text is out, so the nested send falls into the wait for the report
        // rather than the one for the prompt.
        if (port->written.find("Hi\x1A") == std::string::npos)
            return;
        // Cleared first, so the nested send is tried once.
        pump->betweenEvents = nullptr;
        nested = driver->SendMessage("5551234567", "Other");
    };
    EXPECT_TRUE(driver->SendMessage("5551234567", "Hi"));
    EXPECT_FALSE(nested);
    EXPECT_EQ(port->written.find("Other"), std::string::npos);
}

}  // namespace
