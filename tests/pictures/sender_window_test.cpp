// The picture sender's window over a scripted modem.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "main_form.h"
#include "qt_event_pump.h"
#include "window_test_support.h"

namespace {

using BriscaSend::MainForm;

const std::string kNumber = "5551234567";
// The digits of each pair change places: 55 51 23 45 67 becomes 55 15 32 54 76.
const std::string kSwappedNumber = "5515325476";  // the address in semi-octets
const QString kWarningTitle = QStringLiteral("Telvara Demo Application");

// Both message modes are answered because a transfer switches to PDU mode with AT+CMGF=0 and goes
// back to text mode with AT+CMGF=1.
class SenderWindow : public WindowTest {
protected:
    SenderWindow() : form(FakePorts()) {
        AnswerOk("ATE0");
        AnswerOk("AT+CMGF=0");
        AnswerOk("AT+CMGF=1");
        form.show();
    }

    void Connect() {
        form.uxConnectButton->click();
        ASSERT_TRUE(port->PortOpen());
        port->written.clear();
    }
    // The command draws the prompt, and the PDU, known by its fixed beginning, draws the result.
    // The result and its OK are separate pieces, so the driver has to go on waiting after the
    // first.
    void ModemTakesMessages() {
        port->Answer("AT+CMGS=", {"\r\n> "});
        port->Answer("0001030A91", {"\r\n+CMGS: 7\r\n", "\r\nOK\r\n"});
    }
    // The click returns only when the transfer has ended, with the event loop running inside it,
    // so tests can check the outcome on the next line.
    void Transfer(const std::string& number = kNumber) {
        form.uxPhoneNumber->setText(QString::fromStdString(number));
        form.uxTransferButton->click();
    }
    // What goes to the modem for one picture sent to kNumber.
    static std::string SentFor(const std::string& bytes, const std::string& length,
                               int commandLength) {
        // The command length counts the octets after the leading 00: four up to the address, five
        // of address, two for 00F5 and one for the length field, which makes 12 plus the picture
        // bytes. Ctrl-Z ends the PDU. It is kept in a literal of its own because in "\x1AAT" the
        // escape would swallow the A of AT.
        return "AT+CMGF=0\rAT+CMGS=" + std::to_string(commandLength) + "\r0001030A91" +
               kSwappedNumber + "00F5" + length + HexOf(bytes) + "\x1A" + "AT+CMGF=1\r";
    }

    MainForm form;
};

TEST_F(SenderWindow, StartsDisconnectedOnCom1) {
    ASSERT_EQ(form.uxSerialPortList->count(), 16);
    EXPECT_EQ(form.uxSerialPortList->itemText(0), "COM1");
    EXPECT_EQ(form.uxSerialPortList->itemText(15), "COM16");
    EXPECT_EQ(form.uxSerialPortList->currentText(), "COM1");
    EXPECT_FALSE(form.uxSerialPortList->isEditable());
    EXPECT_TRUE(form.uxConnectButton->isEnabled());
    EXPECT_FALSE(form.uxDisconnectButton->isEnabled());
    EXPECT_FALSE(form.uxTransferButton->isEnabled());
    EXPECT_EQ(form.uxStatusBar->text(), "");
    EXPECT_EQ(form.uxPhoneNumber->text(), "To Phone Number");
    EXPECT_EQ(form.windowTitle(), "Brisca Send");
    // The driver exists from the start, while its port stays closed until Connect.
    EXPECT_TRUE(form.MM);
    EXPECT_FALSE(port->PortOpen());
}

TEST_F(SenderWindow, ControlsSitWhereTheirTwipsSay) {
    EXPECT_EQ(form.centralWidget()->size(), QSize(704, 535));
    EXPECT_EQ(form.uxSerialPortList->geometry(), QRect(96, 10, 81, 21));
    EXPECT_EQ(form.uxDisconnectButton->geometry(), QRect(272, 8, 81, 25));
    EXPECT_EQ(form.uxTransferButton->geometry(), QRect(8, 40, 81, 25));
    EXPECT_EQ(form.uxPhoneNumber->geometry(), QRect(8, 72, 113, 19));
    EXPECT_EQ(form.Image1->geometry(), QRect(136, 40, 558, 467));
    EXPECT_EQ(form.uxStatusBar->geometry(), QRect(8, 512, 697, 20));
    EXPECT_EQ(form.uxFileExitMenuItem->text(), "E&xit");
}

TEST_F(SenderWindow, ConnectOnCom16TurnsEchoOff) {
    form.uxSerialPortList->setCurrentText(QStringLiteral("COM16"));
    form.uxConnectButton->click();
    // The last entry of the list has a two-digit number, which shows that the whole number is read
    // from the text and that the port is selected just once.
    EXPECT_EQ(port->portsSelected, std::vector<std::int16_t>{16});
    EXPECT_EQ(form.uxStatusBar->text(), "Connected to port 16");
    EXPECT_EQ(port->written, "AT\rATE0\r");
    EXPECT_TRUE(form.uxTransferButton->isEnabled());
    EXPECT_TRUE(form.uxDisconnectButton->isEnabled());
    EXPECT_FALSE(form.uxSerialPortList->isEnabled());
    EXPECT_FALSE(form.uxConnectButton->isEnabled());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SenderWindow, FailedConnectOnCom5WarnsAndChangesNothing) {
    port->refuseOpen = true;
    form.uxSerialPortList->setCurrentText(QStringLiteral("COM5"));
    form.uxConnectButton->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error connecting to port 5");
    EXPECT_EQ(boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(boxes[0].title, kWarningTitle);
    EXPECT_TRUE(form.uxConnectButton->isEnabled());
    EXPECT_FALSE(form.uxTransferButton->isEnabled());
    EXPECT_EQ(form.uxStatusBar->text(), "");
    // Not even the first AT goes out when the port won't open.
    EXPECT_EQ(port->written, "");
}

TEST_F(SenderWindow, DisconnectClosesThePort) {
    Connect();
    form.uxDisconnectButton->click();
    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(form.uxStatusBar->text(), "Disconnected from port 1");
    EXPECT_TRUE(form.uxConnectButton->isEnabled());
    EXPECT_FALSE(form.uxTransferButton->isEnabled());
}

// The length field is the byte count as two hex digits, while the command length is decimal and 12
// higher: three bytes give "03" and 15.
struct PictureCase {
    const char* name;
    std::optional<std::string> file;  // none: no test.bmp
    std::string lengthField;
    int commandLength;
};

class SenderTransfers : public SenderWindow, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SenderTransfers, SendTheWholeFileAsHexText) {
    const PictureCase& c = GetParam();
    if (c.file)
        WriteFile(QStringLiteral("test.bmp"), *c.file);
    Connect();
    ModemTakesMessages();
    Transfer();
    // A missing file counts as an empty picture: it is sent with length 00 and test.bmp is
    // created.
    const std::string bytes = c.file.value_or("");
    EXPECT_EQ(port->written, SentFor(bytes, c.lengthField, c.commandLength));
    EXPECT_EQ(form.uxStatusBar->text(), "Picture sent to 5551234567");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadFile(QStringLiteral("test.bmp")), bytes);  // left as it was, or created empty
    EXPECT_TRUE(QFile::exists(QStringLiteral("test.bmp")));
}

// The multiplier is odd, so the values repeat only after 256 bytes: 0x00, 0x25, 0x4A and so on.
// Within one message no two bytes are alike, and a lost or swapped byte would show.
std::string Bytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>((i * 37) & 0xFF);
    return bytes;
}

// 138 bytes are 8A in hex and make a command length of 150; 140 bytes are 8C and make 152. The
// first case gives its size explicitly because its first byte is zero.
const PictureCase kPictureCases[] = {
    {"ThreeBytes", std::string("\x00\x0A\xFF", 3), "03", 15},
    {"EmptyFile", std::string(), "00", 12},
    {"NoFile", std::nullopt, "00", 12},
    {"StoredPictureSize", Bytes(138), "8A", 150},
    {"MostThatFits", Bytes(140), "8C", 152},
};

INSTANTIATE_TEST_SUITE_P(Files, SenderTransfers, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Spells the digits out by hand instead of using HexOf, so a mistake in that helper can't hide one
// in the form. The 03 before them is the length field.
TEST_F(SenderWindow, ThreeBytesGoOutAs000AFF) {
    WriteFile(QStringLiteral("test.bmp"), std::string("\x00\x0A\xFF", 3));
    Connect();
    ModemTakesMessages();
    Transfer();
    EXPECT_NE(port->written.find("00F503000AFF\x1A"), std::string::npos) << port->written;
}

struct RefusedCase {
    const char* name;
    std::string number;
    std::optional<std::string> file;  // none: test.bmp is a folder, which cannot be read
    QString warningPart;
};

class SenderRefuses : public SenderWindow, public ::testing::WithParamInterface<RefusedCase> {};

// The modem is ready to take a message, so only the form's own checks can stop it. An empty log
// means that they run before the switch to PDU mode.
TEST_P(SenderRefuses, WithAWarningAndSendsNothing) {
    const RefusedCase& c = GetParam();
    if (c.file)
        WriteFile(QStringLiteral("test.bmp"), *c.file);
    else
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("test.bmp")));
    Connect();
    ModemTakesMessages();
    Transfer(c.number);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(c.warningPart)) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(boxes[0].title, kWarningTitle);
    EXPECT_EQ(port->written, "");
    if (c.file) {
        EXPECT_EQ(ReadFile(QStringLiteral("test.bmp")), *c.file);
    }
}

// Each row has one fault: a bad number comes with a small readable file, and a bad file with a
// good number. Nine and eleven digits lie on either side of the ten required, and 141 bytes is one
// over the limit.
const RefusedCase kRefusedCases[] = {
    {"InitialText", "To Phone Number", "abc", "ten digits"},
    {"Dashes", "555-123-4567", "abc", "ten digits"},
    {"NineDigits", "555123456", "abc", "ten digits"},
    {"ElevenDigits", "15551234567", "abc", "ten digits"},
    {"OneByteTooMany", kNumber, Bytes(141), "at most 140 bytes"},
    {"FarTooLong", kNumber, Bytes(5000), "5000 bytes long"},
    {"Unreadable", kNumber, std::nullopt, "Cannot read test.bmp"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, SenderRefuses, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderWindow, RefusedSendShowsOnTheStatusLineAndRestoresTextMode) {
    WriteFile(QStringLiteral("test.bmp"), "BM");
    Connect();
    // ModemTakesMessages is left out because the first matching rule answers, and its prompt would
    // come before this error.
    port->Answer("AT+CMGS=", {"\r\n+CMS ERROR: 500\r\n"});
    Transfer();
    EXPECT_EQ(form.uxStatusBar->text(), "Error sending the picture to 5551234567");
    // The modem has to be back in text mode after a refusal as well, or later commands would meet
    // it in PDU mode.
    EXPECT_TRUE(port->written.ends_with("AT+CMGF=1\r")) << port->written;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SenderWindow, ExitWhileConnectedDisconnectsFirst) {
    Connect();
    form.uxFileExitMenuItem->trigger();
    // The form object outlives its window, so its status line can still be read after the exit.
    EXPECT_EQ(form.uxStatusBar->text(), "Disconnected from port 1");
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.MM);
}

TEST_F(SenderWindow, ExitWhileDisconnectedClosesAtOnce) {
    form.uxFileExitMenuItem->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.MM);
    // The empty status line shows that no disconnect was reported when there was no connection.
    EXPECT_EQ(form.uxStatusBar->text(), "");
}

// Clicks that arrive while the transfer waits for the modem's prompt.
class ClickDuringTransfer : public SenderWindow, public ::testing::WithParamInterface<const char*> {
protected:
    // The write itself only posts the click, which then runs from the event loop while the driver
    // waits. As onWritten comes before the answer is posted, the click runs ahead of the prompt.
    void ClickWhileWaitingForPrompt(std::function<void()> click) {
        port->onWritten = [this, click](const std::string& text) {
            if (text.starts_with("AT+CMGS="))
                QTimer::singleShot(0, &form, click);
        };
    }
};

// TEST_F runs this once with no parameter, so the body must not call GetParam. The handler is
// called directly, which tries its own guard even if the button is disabled.
TEST_F(ClickDuringTransfer, SecondTransferStartsNoTransaction) {
    WriteFile(QStringLiteral("test.bmp"), "BM");
    Connect();
    ModemTakesMessages();
    ClickWhileWaitingForPrompt([this] { form.uxTransferButton_Click(); });
    Transfer();
    // The log holds one complete exchange, so the second click sent nothing. Two bytes give length
    // field 02 and command length 14.
    EXPECT_EQ(port->written, SentFor("BM", "02", 14));
    EXPECT_EQ(form.uxStatusBar->text(), "Picture sent to 5551234567");
}

TEST_F(ClickDuringTransfer, DisconnectLeavesThePortOpenUnderTheWait) {
    WriteFile(QStringLiteral("test.bmp"), "BM");
    Connect();
    ModemTakesMessages();
    bool openDuringClick = false;
    ClickWhileWaitingForPrompt([&] {
        form.uxDisconnectButton_Click();
        // Read inside the click, since the state after the transfer couldn't show whether the port
        // had been closed and opened again meanwhile.
        openDuringClick = port->PortOpen();
    });
    Transfer();
    EXPECT_TRUE(openDuringClick);
    EXPECT_EQ(port->written, SentFor("BM", "02", 14));
    EXPECT_TRUE(port->PortOpen());
    EXPECT_TRUE(form.uxDisconnectButton->isEnabled());
    form.uxDisconnectButton->click();  // once the transfer is over, it works
    EXPECT_FALSE(port->PortOpen());
}

TEST_P(ClickDuringTransfer, ClosingEndsTheWaitThenTheWindow) {
    WriteFile(QStringLiteral("test.bmp"), "BM");
    Connect();
    port->Answer("AT+CMGS=", {});  // the prompt never comes
    // With deadlines this long, Transfer can return soon only if the closing itself ends the wait.
    form.MM->SetDeadlines({.command = std::chrono::minutes(5),
                           .prompt = std::chrono::minutes(5),
                           .report = std::chrono::minutes(5)});
    const std::string how = GetParam();
    ClickWhileWaitingForPrompt([&] {
        if (how == "Exit")
            form.uxFileExitMenuItem->trigger();
        else
            form.close();
        // The click runs nested in the driver's own wait, so destroying the driver here would pull
        // it from under the calls still on the stack.
        EXPECT_TRUE(form.MM) << "the driver is still waiting";
    });
    Transfer();
    // The window may close in a later event than the one that ends the wait, so the loop is run
    // until it has.
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    EXPECT_FALSE(form.MM);
    EXPECT_TRUE(boxes.empty());
}

// "Exit" picks the menu item, and any other value closes the window itself.
INSTANTIATE_TEST_SUITE_P(Ways, ClickDuringTransfer, ::testing::Values("Exit", "CloseBox"));

}  // namespace
