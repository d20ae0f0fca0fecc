// The driver in PDU mode: a SUBMIT sent, a stored PDU read and listed, the PIN entered.
#include "observed_serial_port_control.h"
#include "telvara_fixture.h"

namespace {

// 5 octets of TPDU after an empty SMSC field ("00"): enough for the driver, which only
// counts the octets of what it sends.
const std::string kPdu =
    "0001000A9155153200200000"
    "03C8B20B";
// The SMSC field is not counted: 32 hex digits are 16 octets, less the one octet "00" leaves 15.
constexpr int kLength = 15;
const std::string kDeliver = "07919730071111F1040B919730478223F100001250104150208004C8329BFD";

using PduModeTest = TelvaraTest;

TEST_F(PduModeTest, SendsTheSubmitAndTakesItsReference) {
    Answer("AT+CMGS=15", {"\r\n> "});
    // Ctrl-Z (0x1A) ends the PDU and makes the modem send it; the script answers only once both
    // have been written.
    port->Answer(kPdu + "\x1A", {"\r\n+CMGS: 42\r\n", "\r\nOK\r\n"});
    int reference = 0;
    EXPECT_TRUE(driver->SendSubmitPdu(kPdu, kLength, reference));
    EXPECT_EQ(reference, 42);
    EXPECT_EQ(port->written, kOpening + "AT+CMGS=15\r" + kPdu + "\x1A");
}

TEST_F(PduModeTest, ARefusedSubmitFails) {
    Answer("AT+CMGS=15", {"\r\n> "});
    port->Answer(kPdu + "\x1A", {"\r\n+CMS ERROR: 500\r\n"});
    int reference = 0;
    EXPECT_FALSE(driver->SendSubmitPdu(kPdu, kLength, reference));
}

// The modem has accepted the message by then, so the call succeeds and -1 marks the unknown
// reference. A failure here could lead a caller to send the message twice.
TEST_F(PduModeTest, AReportWithoutReadableReferenceStillCountsAsSent) {
    Answer("AT+CMGS=15", {"\r\n> "});
    port->Answer(kPdu + "\x1A", {"\r\n+CMGS: x\r\n", "\r\nOK\r\n"});
    int reference = 0;
    EXPECT_TRUE(driver->SendSubmitPdu(kPdu, kLength, reference));
    EXPECT_EQ(reference, -1);
}

// The check comes before AT+CMGS, so not even the command goes out. Refused are a length of 16 for
// 15 octets, a PDU with a line end and a further command behind it, and a lone digit that makes no
// octet.
TEST_F(PduModeTest, APduThatDoesNotMatchItsLengthIsNotWritten) {
    int reference = 0;
    EXPECT_FALSE(driver->SendSubmitPdu(kPdu, kLength + 1, reference));
    EXPECT_FALSE(driver->SendSubmitPdu(kPdu + "\r\nAT+CMGD=1\r", kLength, reference));
    EXPECT_FALSE(driver->SendSubmitPdu("0", 0, reference));
    EXPECT_EQ(port->written, kOpening + "");
}

TEST_F(PduModeTest, ReadsAStoredPdu) {
    Answer("AT+CMGR=3", {"\r\n+CMGR: 1,,24\r\n" + kDeliver + "\r\n\r\nOK\r\n"});
    int status = -1;
    std::string pdu;
    EXPECT_TRUE(driver->ReadStoredPdu(3, status, pdu));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(pdu, kDeliver);
}

// Three ways to find no PDU: an error, a bare OK, and a header followed by a line that is not hex.
// In the last case the status 1 was readable, yet neither output is touched.
TEST_F(PduModeTest, AnEmptySlotReadsNothing) {
    Answer("AT+CMGR=4", {"\r\n+CMS ERROR: 321\r\n"});
    Answer("AT+CMGR=5", {"\r\nOK\r\n"});
    Answer("AT+CMGR=6", {"\r\n+CMGR: 1,,24\r\nNot hex\r\n\r\nOK\r\n"});
    int status = -1;
    std::string pdu = "untouched";
    EXPECT_FALSE(driver->ReadStoredPdu(4, status, pdu));
    EXPECT_FALSE(driver->ReadStoredPdu(5, status, pdu));
    EXPECT_FALSE(driver->ReadStoredPdu(6, status, pdu));
    EXPECT_EQ(pdu, "untouched");
    EXPECT_EQ(status, -1);
}

TEST_F(PduModeTest, ListsEveryStoredPduThenItsEnd) {
    // Only writes the command, where 4 asks for messages of every status. The entries arrive later
    // and are fetched one at a time.
    ASSERT_TRUE(driver->ListStoredPdus());
    EXPECT_EQ(port->written, kOpening + "AT+CMGL=4\r");
    port->Arrive("\r\n+CMGL: 2,0,,24\r\n" + kDeliver + "\r\n+CMGL: 7,3,,24\r\n" + kDeliver +
                 "\r\n\r\nOK\r\n");
    // Lets the driver take in what has arrived; the checks below then read what it has gathered.
    pump->DoEvents();
    std::vector<std::pair<int, int>> listed;
    std::int16_t index = 0;
    int status = 0;
    std::string pdu;
    // Each call hands out the next entry in the order listed, and false means none is left.
    while (driver->CheckListedPdu(index, status, pdu)) {
        EXPECT_EQ(pdu, kDeliver);
        listed.emplace_back(index, status);
    }
    EXPECT_EQ(listed, (std::vector<std::pair<int, int>>{{2, 0}, {7, 3}}));
    bool ok = false;
    // The return value says that the listing has ended, ok whether it ended well.
    EXPECT_TRUE(driver->CheckListEnd(ok));
    EXPECT_TRUE(ok);
}

// What an observer of the port was told.
struct Told : SerialPortObserver {
    std::string written;
    void Written(std::string_view bytes) override { written += bytes; }
    void Read(std::string_view) override {}
    void Failed(const SerialPortError&) override {}
};

class PinTest : public ::testing::Test {
protected:
    PinTest() {
        auto owned = std::make_unique<ScriptedSerialPort>();
        port = owned.get();
        pump = std::make_unique<ScriptedPump>(*port);
        // The observer wraps the scripted port, so port->written holds what reached the modem and
        // told->written what the observer was shown.
        driver = std::make_unique<Telvara>(
            std::make_unique<ObservedSerialPortControl>(std::move(owned), told), *pump);
        port->AnswerOpening();
        EXPECT_TRUE(driver->Connect(1));
    }
    ScriptedSerialPort* port = nullptr;
    // Set before the constructor's body runs, which already passes it on.
    std::shared_ptr<Told> told = std::make_shared<Told>();
    std::unique_ptr<ScriptedPump> pump;
    // Declared last and so destroyed first, while the pump it refers to still exists.
    std::unique_ptr<Telvara> driver;
};

TEST_F(PinTest, ThePinGoesToTheModemAndNotToWhatObservesThePort) {
    port->Answer("AT+CPIN=\"0815\"\r", {"\r\nOK\r\n"});
    EXPECT_TRUE(driver->EnterPin("0815"));
    EXPECT_EQ(port->written, kOpening + "AT+CPIN=\"0815\"\r");
    // Only the digits are masked; the rest of the command is shown as written.
    EXPECT_EQ(told->written, kOpening + "AT+CPIN=\"****\"\r");
}

TEST_F(PinTest, AWrongPinFails) {
    port->Answer("AT+CPIN=\"1111\"\r", {"\r\n+CME ERROR: 16\r\n"});
    EXPECT_FALSE(driver->EnterPin("1111"));
}

// A quote or CR in the PIN would end the quoted string or the command early, so such a PIN is
// refused before anything is written, as is an empty one.
TEST_F(PinTest, OnlyDigitsAreWritten) {
    EXPECT_FALSE(driver->EnterPin("12\"\r"));
    EXPECT_FALSE(driver->EnterPin(""));
    EXPECT_EQ(port->written, kOpening + "");
}

}  // namespace
