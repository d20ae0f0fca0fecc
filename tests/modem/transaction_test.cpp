/*
 * Checks one command and its answer: SendATCommand writes the command, collects the given number
 * of information lines into the response and then needs "OK" as the final line. The cases cover
 * answers cut across receive events, failures, echo, late answers, status lines and nested calls
 * made from the pump's betweenEvents. The fixture connects before each test, so output is compared
 * with kOpening in front. The tests of creation and of EarlierTelvara build their own driver,
 * keeping a raw pointer to the port that the driver owns.
 */
#include "telvara_fixture.h"

namespace {

using Transaction = TelvaraTest;

// The old response is cleared although no information line is asked for.
TEST_F(Transaction, OkWithNoLines) {
    Answer("AT", {"\r\nOK\r\n"});
    std::string response = "old";
    EXPECT_TRUE(driver->SendATCommand("AT", response, 0));
    EXPECT_EQ(response, "");
    EXPECT_EQ(port->written, kOpening + "AT\r");
    EXPECT_FALSE(driver->Busy());
}

// The cuts fall inside a word and between CR and LF, so a line has to be put together over several
// events. The blank lines around it are not counted, and the response keeps the line's CR LF.
TEST_F(Transaction, InformationLineSplitOverEvents) {
    Answer("AT+CGMI", {"\r\nACME Wire", "less\r", "\n\r\nOK\r\n"});
    std::string response;
    EXPECT_TRUE(driver->SendATCommand("AT+CGMI", response, 1));
    EXPECT_EQ(response, "ACME Wireless\r\n");
}

struct FailingAnswer {
    const char* name;
    std::vector<std::string> pieces;
    std::int16_t lines;
    std::string response;  // what the failed transaction leaves in its response
};

class TransactionFails : public TelvaraTest, public ::testing::WithParamInterface<FailingAnswer> {};

// Busy has to be cleared on failure as well, or the driver would refuse the next command.
TEST_P(TransactionFails, WithBusyCleared) {
    Answer("AT+X", GetParam().pieces);
    std::string response;
    EXPECT_FALSE(driver->SendATCommand("AT+X", response, GetParam().lines));
    EXPECT_EQ(response, GetParam().response);
    EXPECT_FALSE(driver->Busy());
}

// Lines are judged by position. With one line asked for, "one" goes into the response and "two"
// stands where "OK" belongs, so the command fails with "one" kept. An error line ends the command
// in either position and is not put into the response. "OK" matches in capitals only.
const FailingAnswer kFailingAnswers[] = {
    {"Error", {"\r\nERROR\r\n"}, 0, ""},
    {"CmeErrorInsteadOfInformation", {"\r\n+CME ERROR: 10\r\n"}, 1, ""},
    {"CmsErrorAfterOneOfTwoLines", {"\r\nfirst\r\n\r\n+CMS ERROR: 500\r\n"}, 2, "first\r\n"},
    {"OkAloneWhereALineBelongs", {"\r\nOK\r\n"}, 1, ""},
    {"NoAnswerAtAll", {}, 0, ""},
    {"AnswerStopsHalfway", {"\r\npartial"}, 1, ""},
    {"LineWithoutEnd", {"\r\n" + std::string(100 * 1024, 'x'), "\r\nOK\r\n"}, 1, ""},
    {"ExtraInformationLineInFinalPosition", {"\r\none\r\n\r\ntwo\r\n\r\nOK\r\n"}, 1, "one\r\n"},
    {"FinalLineInOtherCase", {"\r\nok\r\n"}, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Answers, TransactionFails, ::testing::ValuesIn(kFailingAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// With the port closed the response is left alone, unlike the start of a real transaction, which
// empties it.
TEST_F(Transaction, PortClosedWritesNothingAndKeepsResponse) {
    driver->Disconnect();
    std::string response = "kept";
    EXPECT_FALSE(driver->SendATCommand("AT", response, 0));
    EXPECT_EQ(response, "kept");
    EXPECT_EQ(port->written, kOpening + "");
}

struct EchoCase {
    const char* name;
    std::int16_t lines;
    std::vector<std::string> answer;
    std::string response;
};

class EchoOn : public TelvaraTest, public ::testing::WithParamInterface<EchoCase> {};

// The echo is taken as the first line, so the transaction fails; the modem's own final result
// that follows is taken too, however late it comes, and cannot answer the next command.
TEST_P(EchoOn, FailsAndLeavesNothingForTheNextCommand) {
    // With one line asked for, the echo fills that place and "ACME" then stands where "OK"
    // belongs. The echo keeps its own CR in front of the CR LF, hence "AT+X\r\r\n" in the
    // response.
    Answer("AT+X", GetParam().answer);
    std::string response;
    EXPECT_FALSE(driver->SendATCommand("AT+X", response, GetParam().lines));
    EXPECT_EQ(response, GetParam().response);
    // The ERROR makes a leftover result visible. Had an old "OK" answered AT+CGMI, that would fail
    // as well, but the ERROR would then be left to answer the following AT, which has to succeed.
    Answer("AT+CGMI", {"\r\nERROR\r\n"});
    EXPECT_FALSE(driver->SendATCommand("AT+CGMI", response, 1));
    Answer("AT", {"\r\nOK\r\n"});
    EXPECT_TRUE(driver->SendATCommand("AT", response, 0));
}

const EchoCase kEchoCases[] = {
    {"NoLinesOneArrival", 0, {"AT+X\r\r\nOK\r\n"}, ""},
    {"NoLinesResultLater", 0, {"AT+X\r\r\n", "\r\nOK\r\n"}, ""},
    {"InformationLineResultLater", 1, {"AT+X\r\r\n", "\r\nACME\r\n", "\r\nOK\r\n"}, "AT+X\r\r\n"},
    {"InformationLinesAndError",
     1,
     {"AT+X\r\r\n", "\r\none\r\ntwo\r\n", "\r\nERROR\r\n"},
     "AT+X\r\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Answers, EchoOn, ::testing::ValuesIn(kEchoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transaction, LateAnswerOfATimedOutCommandIsTakenByTheNext) {
    // Lines count in arrival order: an "OK" that comes after the next command was written
    // answers that command. The cure is the modem's own order of answers, not the driver.
    Answer("AT+SLOW", {});
    std::string response;
    // Nothing is on the way, so the pump ends this wait at once instead of sitting out the
    // deadline.
    EXPECT_FALSE(driver->SendATCommand("AT+SLOW", response, 0));
    // The first piece stands for the late "OK" of AT+SLOW. It comes where the information line
    // belongs, so AT+CGMI fails although its own answer follows.
    Answer("AT+CGMI", {"\r\nOK\r\n", "\r\nACME\r\n\r\nOK\r\n"});
    EXPECT_FALSE(driver->SendATCommand("AT+CGMI", response, 1));
    EXPECT_FALSE(driver->Busy());
}

// Neither line counts towards the answer, or the first would stand where "OK" belongs. The index 7
// from "+CMTI" is kept for CheckMessages to hand out later.
TEST_F(Transaction, UnsolicitedLinesDuringTheWaitGoApart) {
    Answer("AT", {"\r\nRING\r\n", "\r\n+CMTI: \"SM\",7\r\n", "\r\nOK\r\n"});
    std::string response;
    EXPECT_TRUE(driver->SendATCommand("AT", response, 0));
    std::int16_t index = 0;
    EXPECT_TRUE(driver->CheckMessages(index));
    EXPECT_EQ(index, 7);
}

// The prompt is not "OK", so a plain command that draws one fails.
TEST_F(Transaction, PromptCountsAsALine) {
    Answer("AT+Q", {"\r\n> "});
    std::string response;
    EXPECT_FALSE(driver->SendATCommand("AT+Q", response, 0));
}

TEST_F(Transaction, NestedTransactionIsRefusedAndWritesNothing) {
    Answer("AT+OUTER", {"\r\n", "OK\r\n"});
    bool nestedResult = true;
    std::string nestedWritten;
    pump->betweenEvents = [&] {
        // Cleared before the nested call, so that the call is made once.
        pump->betweenEvents = nullptr;
        const auto before = port->written;
        std::string r;
        nestedResult = driver->SendATCommand("AT+INNER", r, 0);
        // Only what the nested call itself wrote: the output beyond its length just before.
        nestedWritten = port->written.substr(before.size());
    };
    std::string response;
    EXPECT_TRUE(driver->SendATCommand("AT+OUTER", response, 0));
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(nestedWritten, "");
}

TEST_F(Transaction, ConnectAndDisconnectReportThePortState) {
    EXPECT_TRUE(driver->PortOpen());
    EXPECT_TRUE(driver->Connect(1));  // already open: the error is swallowed, the port is open
    EXPECT_EQ(port->written, kOpening);  // and nothing goes to the modem again
    EXPECT_TRUE(driver->Disconnect());
    // Disconnecting a closed port is still a success, since the result tells the state reached and
    // not whether anything was done.
    EXPECT_TRUE(driver->Disconnect());
    port->refuseOpen = true;
    EXPECT_FALSE(driver->Connect(3));
    // The port number is set before the opening is tried, so it stays changed when that fails.
    EXPECT_EQ(port->CommPort(), 3);
}

// Built without the fixture, which would already have connected.
TEST(TelvaraCreation, ConfiguresThePortAndLeavesItClosed) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    auto* port = owned.get();
    ScriptedPump pump(*port);
    Telvara driver(std::move(owned), pump);
    EXPECT_EQ(port->settings, "115200,N,8,1");
    EXPECT_EQ(port->handshaking, 0);
    EXPECT_EQ(port->inputLength, 0);
    EXPECT_EQ(port->threshold, 1);
    EXPECT_EQ(port->inputMode, 0);
    EXPECT_FALSE(port->PortOpen());
    EXPECT_FALSE(driver.Busy());
}

// A line cut off by a hang-up would spoil the first answer of the next connection.
TEST(TelvaraCreation, IncompleteLineIsForgottenOnReconnect) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    auto* port = owned.get();
    ScriptedPump pump(*port);
    Telvara driver(std::move(owned), pump);
    port->AnswerOpening();
    driver.Connect(1);
    // A whole line and half a line arrive while no command waits; DoEvents delivers them, so the
    // half line is already with the driver when it disconnects.
    port->Arrive("\r\n+CMGL: 1,\"REC READ\",\"1\",,\"t\"\r\nHalf a li");
    pump.DoEvents();
    driver.Disconnect();
    driver.Connect(1);
    port->Answer("AT\r", {"\r\nOK\r\n"});
    std::string response;
    // No information line is asked for, so any remnant in front of "OK" would make this fail.
    EXPECT_TRUE(driver.SendATCommand("AT", response, 0));
}

// The picture programs' form: no refusal while a transaction is in flight.
TEST(EarlierTelvara, NestedTransactionStartsAtOnce) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    auto* port = owned.get();
    ScriptedPump pump(*port);
    EarlierTelvara driver(std::move(owned), pump);
    port->AnswerOpening();
    driver.Connect(1);
    port->Answer("AT+OUTER\r", {"\r\nOK\r\n"});
    port->Answer("AT+INNER\r", {"\r\nOK\r\n"});
    bool nested = false;
    bool busyInside = false;
    pump.betweenEvents = [&] {
        pump.betweenEvents = nullptr;
        busyInside = driver.Busy();
        std::string r;
        nested = driver.SendATCommand("AT+INNER", r, 0);
    };
    std::string response;
    // The outer "OK" is on the way first, so the nested wait may be the one to take it. The outer
    // result is not checked; the output shows that both commands were written, in order.
    driver.SendATCommand("AT+OUTER", response, 0);
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(nested);
    EXPECT_EQ(port->written, kOpening + "AT+OUTER\rAT+INNER\r");
    EXPECT_FALSE(driver.Busy());
}

}  // namespace
