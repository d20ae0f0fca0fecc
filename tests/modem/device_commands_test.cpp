/*
 * Runs the driver's device commands against a scripted port. A test first sets the modem's answer
 * to each command it expects, then calls the driver and compares the return value, the output
 * arguments and, where it matters, the exact bytes written after kOpening. An answer is a list of
 * pieces, so that a test can split it where the modem would pause. The checks on refused text and
 * on the closed port rest on the written bytes: a false result alone would not show that nothing
 * was sent.
 */
#include "telvara_fixture.h"

namespace {

using DeviceCommands = TelvaraTest;

// Commands end in a bare CR, without LF. The argument of SetNewMessageIndication fills the second
// value of AT+CNMI; the others are fixed.
TEST_F(DeviceCommands, CommandsAsWritten) {
    Answer("AT+CMGD=12", {"\r\nOK\r\n"});
    Answer("AT+CSCS=\"PCCP437\"", {"\r\nOK\r\n"});
    Answer("AT+CCLK=\"07/04/30,14:05:09\"", {"\r\nOK\r\n"});
    Answer("AT+CNMI=2,1,0,0,0", {"\r\nOK\r\n"});
    EXPECT_TRUE(driver->DeleteMessage(12));
    EXPECT_TRUE(driver->SetCharacterSet("PCCP437"));
    EXPECT_TRUE(driver->SetClock("07/04/30,14:05:09"));
    EXPECT_TRUE(driver->SetNewMessageIndication(1));
    EXPECT_EQ(
        port->written,
        kOpening + "AT+CMGD=12\rAT+CSCS=\"PCCP437\"\rAT+CCLK=\"07/04/30,14:05:09\"\rAT+CNMI=2,1,0,0,0\r");
}

struct ClockCase {
    const char* clock;
    bool taken;
};

// The fixture already is a googletest test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ClockText : public DeviceCommands, public ::testing::WithParamInterface<ClockCase> {};

// Only a clock goes between the quotes of AT+CCLK=; anything else is refused unwritten.
TEST_P(ClockText, IsTakenOrRefusedUnwritten) {
    const std::string command = std::string("AT+CCLK=\"") + GetParam().clock + "\"";
    // The OK is scripted for the refused rows too, so a false result there comes from the driver's
    // own check and not from a silent modem.
    Answer(command, {"\r\nOK\r\n"});
    EXPECT_EQ(driver->SetClock(GetParam().clock), GetParam().taken);
    EXPECT_EQ(port->written, kOpening + (GetParam().taken ? command + "\r" : ""));
}

// A clock may end in a sign and a two-digit zone, so "+04" passes while "+4" and "Z" do not. The
// fourth row begins and ends like a good clock with a quote and further commands between, so a
// check of the two ends would not do.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockText,
    ::testing::Values(ClockCase{"07/04/30,14:05:09", true}, ClockCase{"07/04/30,14:05:09+04", true},
                      ClockCase{"07/04/30,14:05:09-08", true},
                      ClockCase{"24/01/01,00:00:00+00\";+CMGD=1,4;+CCLK=\"24/01/01,00:00:00+00",
                                false},
                      ClockCase{"07/04/30,14:05:09\r\nAT+CMGD=1,4", false},
                      ClockCase{"07/04/30,14:05", false}, ClockCase{"07/04/30 14:05:09", false},
                      ClockCase{"07/04/30,14:05:09+4", false},
                      ClockCase{"07/04/30,14:05:09Z", false}, ClockCase{"", false}));

// A quote would close the argument early, and a CR or LF would end the command line, so the rest
// would run as a command of its own. The refusal also leaves the response untouched. The last call
// shows that digits and a hyphen are still allowed in a name.
TEST_F(DeviceCommands, CallerTextThatWouldMakeAnotherCommandIsRefused) {
    std::string response = "kept";
    EXPECT_FALSE(driver->SetCharacterSet("GSM\";+CMGD=1,4;+CSCS=\"GSM"));
    EXPECT_FALSE(driver->SetCharacterSet(""));
    EXPECT_FALSE(driver->SendATCommand("AT+CGMI\rAT+CMGD=1,4", response, 1));
    EXPECT_FALSE(driver->SendATCommand("AT\nAT+CMGD=1,4", response, 0));
    EXPECT_EQ(response, "kept");
    EXPECT_EQ(port->written, kOpening + "");
    Answer("AT+CSCS=\"8859-1\"", {"\r\nOK\r\n"});
    EXPECT_TRUE(driver->SetCharacterSet("8859-1"));
}

TEST_F(DeviceCommands, UnknownCharacterSetFails) {
    Answer("AT+CSCS=\"KLINGON\"", {"\r\n+CME ERROR: 4\r\n"});
    EXPECT_FALSE(driver->SetCharacterSet("KLINGON"));
}

TEST_F(DeviceCommands, IdentityQueriesTrimTheirLine) {
    Answer("AT+CGMI", {"\r\n  ACME  Wireless \r\n\r\nOK\r\n"});
    Answer("AT+CGMM", {"\r\nGSM-900\r\n\r\nOK\r\n"});
    Answer("AT+CGMR", {"\r\nR1.2\r\n\r\nOK\r\n"});
    Answer("AT+CGSN", {"\r\n490154203237518\r\n\r\nOK\r\n"});
    Answer("AT+CCLK?", {"\r\n+CCLK: \"07/04/30,12:34:56+00\"\r\n\r\nOK\r\n"});
    std::string manufacturer, model, revision, serial, clock;
    EXPECT_TRUE(driver->GetManufacturerID(manufacturer));
    EXPECT_TRUE(driver->GetModelID(model));
    EXPECT_TRUE(driver->GetRevisionID(revision));
    EXPECT_TRUE(driver->GetSerialNumber(serial));
    EXPECT_TRUE(driver->GetClock(clock));
    EXPECT_EQ(manufacturer, "ACME  Wireless");
    EXPECT_EQ(model, "GSM-900");
    EXPECT_EQ(revision, "R1.2");
    EXPECT_EQ(serial, "490154203237518");
    EXPECT_EQ(clock, "07/04/30,12:34:56+00");
}

// Four ways to fail: an error, an OK without the expected line, a line with another prefix, and a
// prompt with no final result. Each must leave the caller's variable as it was and the driver free
// for the next command.
TEST_F(DeviceCommands, FailedQueriesLeaveTheirOutput) {
    Answer("AT+CGMI", {"\r\nERROR\r\n"});
    Answer("AT+CNUM", {"\r\nOK\r\n"});  // no own number stored
    Answer("AT+CSQ", {"\r\n+CREG: 1\r\n\r\nOK\r\n"});
    Answer("AT+CCLK?", {"\r\n> "});
    std::string text = "kept";
    std::int16_t strength = 5;
    EXPECT_FALSE(driver->GetManufacturerID(text));
    EXPECT_FALSE(driver->GetSubscriberNumber(text));
    EXPECT_FALSE(driver->GetSignalQuality(strength));
    EXPECT_FALSE(driver->GetClock(text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(strength, 5);
    EXPECT_FALSE(driver->Busy());
}

TEST_F(DeviceCommands, SubscriberAndSignal) {
    Answer("AT+CNUM", {"\r\n+CNUM: \"\",\"5551234567\",129\r\n\r\nOK\r\n"});
    Answer("AT+CSQ", {"\r\n+CSQ: 15,99\r\n\r\nOK\r\n"});
    std::string number;
    std::int16_t strength = 0;
    EXPECT_TRUE(driver->GetSubscriberNumber(number));
    EXPECT_TRUE(driver->GetSignalQuality(strength));
    EXPECT_EQ(number, "5551234567");
    EXPECT_EQ(strength, 15);
}

// Answers among lines that answer nothing (the modem's own codes, lines it does not explain),
// without the blanks of the standard's layout.
TEST_F(DeviceCommands, AnswersAmongOtherLines) {
    // This answer has no prefix to be known by, so the modem's own "^RSSI:15" line must be passed
    // over, or it would be returned as the manufacturer.
    Answer("AT+CGMI", {"\r\n^RSSI:15\r\n", "\r\nACME\r\n\r\nOK\r\n"});
    Answer("AT+CSQ", {"\r\n+CREG: 1, E006B, ABE0016\r\n\r\n#~?\r\n\r\n+CSQ:15,99\r\n\r\nOK\r\n"});
    Answer("AT+CCLK?", {"\r\n~~~\r\n\r\n+CCLK:\"07/04/30,12:34:56+00\"\r\n\r\nOK\r\n"});
    Answer("AT+CNUM", {"\r\nnoise\r\n", "\r\n+CNUM: \"\", \"5551234567\", 129\r\n\r\nOK\r\n"});
    std::string manufacturer, clock, number;
    std::int16_t strength = 0;
    EXPECT_TRUE(driver->GetManufacturerID(manufacturer));
    EXPECT_TRUE(driver->GetSignalQuality(strength));
    EXPECT_TRUE(driver->GetClock(clock));
    EXPECT_TRUE(driver->GetSubscriberNumber(number));
    EXPECT_EQ(manufacturer, "ACME");
    EXPECT_EQ(strength, 15);
    EXPECT_EQ(clock, "07/04/30,12:34:56+00");
    EXPECT_EQ(number, "5551234567");
}

// The echoed command and the OK arrive in separate pieces. If SetEcho returned at the echo, the
// late OK would be read as the answer to AT+CNMI and its ERROR would look like success.
TEST_F(DeviceCommands, SetEchoOffWhileEchoIsOnTakesTheModemsOkToo) {
    Answer("ATE0", {"ATE0\r\r\n", "OK\r\n"});
    Answer("AT+CNMI=2,1,0,0,0", {"\r\nERROR\r\n"});
    EXPECT_TRUE(driver->SetEcho(false));
    // The next command gets its own answer, not the echo command's "OK".
    EXPECT_FALSE(driver->SetNewMessageIndication(1));
}

// The result tells that the command went out, not that the modem obeyed; on a closed port it is
// false.
TEST_F(DeviceCommands, SetEchoIsTrueWhateverTheModemSays) {
    Answer("ATE1", {"\r\nERROR\r\n"});
    EXPECT_TRUE(driver->SetEcho(true));
    EXPECT_EQ(port->written, kOpening + "ATE1\r");
}

TEST_F(DeviceCommands, ClosedPortWritesNothing) {
    driver->Disconnect();
    std::string text;
    std::int16_t value = 0;
    EXPECT_FALSE(driver->SetEcho(false));
    EXPECT_FALSE(driver->SetNewMessageIndication(1));
    EXPECT_FALSE(driver->DeleteMessage(1));
    EXPECT_FALSE(driver->GetSignalQuality(value));
    EXPECT_FALSE(driver->GetClock(text));
    EXPECT_EQ(port->written, kOpening + "");
}

}  // namespace
