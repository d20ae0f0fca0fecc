// The serial terminal's window over a real pseudo-terminal standing in for COM4.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "form1.h"
#include "pty_pair.h"
#include "qt_serial_port_control.h"

namespace {

constexpr int kDeadlineMs = 5000;

class TerminalWindow : public ::testing::Test {
protected:
    // Points COM4 at the slave end through the environment, so the window opens the
    // pseudo-terminal as if it were the real port. The check is an EXPECT because an ASSERT
    // returns from its function, which a constructor does not allow.
    TerminalWindow() {
        EXPECT_TRUE(pty.Ok());
        qputenv("TELVARA_COM4", QByteArray::fromStdString(pty.SlavePath()));
        form.show();
    }
    // The environment belongs to the whole process, so the variable would otherwise reach later
    // tests.
    ~TerminalWindow() override { qunsetenv("TELVARA_COM4"); }

    QString Log() const { return form.uxDataReceived->toPlainText(); }
    // Compares the whole log, so it needs an empty one: a test that has already logged something
    // must clear it first.
    void Connect() {
        form.uxConnectButton->click();
        ASSERT_EQ(Log(), "*** Connected to COM4 ***\n");
    }
    // What the terminal has written to the line, once `expected` many characters are there.
    std::string LineOutput(std::size_t expected) {
        // ReadAvailable hands over each byte once, so the pieces are gathered here over the
        // repeated calls of the condition. Bytes beyond the expected count that have arrived by
        // then are returned too, and make the caller's comparison fail.
        std::string out;
        // A short result is the test's failure, seen where it compares.
        (void)QTest::qWaitFor([&] { return (out += pty.ReadAvailable()).size() >= expected; },
                              kDeadlineMs);
        return out;
    }
    // Waits for the whole text, not just its end, so an extra note or a stray character fails the
    // test as well.
    bool LogBecomes(const QString& text) {
        return QTest::qWaitFor([&] { return Log() == text; }, kDeadlineMs);
    }

    // Declared before form, so the window is destroyed first, while its device still exists.
    PtyPair pty;
    Form1 form;
};

TEST_F(TerminalWindow, StartsWithAnEmptyReadOnlyLogAndThePortClosed) {
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(form.uxDataReceived->isReadOnly());
    EXPECT_FALSE(form.MSComm1->PortOpen());
    EXPECT_TRUE(form.uxSerialPortList->isEditable());
    EXPECT_EQ(form.uxSerialPortList->currentText(), "COM4");
    EXPECT_EQ(form.uxSendCtrlZ->text(), "Send Ctrl-Z");
    EXPECT_EQ(form.uxDataToSend->geometry(), QRect(8, 51, 337, 21));
    EXPECT_EQ(form.uxDataReceived->geometry(), QRect(8, 120, 425, 273));
}

TEST_F(TerminalWindow, ConnectOpensCom4AndSaysSo) {
    Connect();
    EXPECT_TRUE(form.MSComm1->PortOpen());
    EXPECT_EQ(form.MSComm1->CommPort(), 4);
}

TEST_F(TerminalWindow, ConnectOpensTheComPortTypedOrChosen) {
    qputenv("TELVARA_COM7", QByteArray::fromStdString(pty.SlavePath()));
    // COM4 now leads nowhere, so a window that ignored the choice and opened the default could not
    // pass.
    qputenv("TELVARA_COM4", "/nonexistent/ttyCOM4");
    // Typed in lower case, yet the notes below name the port COM7.
    form.uxSerialPortList->setEditText(QStringLiteral("com7"));
    form.uxConnectButton->click();
    form.uxDisconnectButton->click();
    // The second round picks the item from the list instead of typing it, and has to end at the
    // same port.
    form.uxSerialPortList->setCurrentIndex(form.uxSerialPortList->findText("COM7"));
    form.uxConnectButton->click();
    qunsetenv("TELVARA_COM7");
    EXPECT_EQ(Log(), "*** Connected to COM7 ***\n*** Disconnected from COM7 ***\n"
                     "*** Connected to COM7 ***\n");
    EXPECT_EQ(form.MSComm1->CommPort(), 7);
}

TEST_F(TerminalWindow, ConnectOpensATypedPathAndNamesItInTheNotes) {
    // With COM4 unusable, only the typed path can lead to the pseudo-terminal.
    qputenv("TELVARA_COM4", "/nonexistent/ttyCOM4");
    const QString path = QString::fromStdString(pty.SlavePath());
    form.uxSerialPortList->setEditText(path);
    form.uxConnectButton->click();
    ASSERT_EQ(Log(), "*** Connected to " + path + " ***\n");
    form.uxDataToSend->setText(QStringLiteral("AT"));
    form.uxSendButton->click();
    EXPECT_EQ(LineOutput(3), "AT\r");
    pty.HangUp();
    // The path takes the place of the COM name in the closing note as well.
    EXPECT_TRUE(LogBecomes("*** Connected to " + path + " ***\n*** " + path +
                           " closed: the device went away ***\n"))
        << Log().toStdString();
}

TEST_F(TerminalWindow, ATypedPathThatDoesNotOpenNamesItself) {
    form.uxSerialPortList->setEditText(QStringLiteral("/nonexistent/ttyUSB9"));
    form.uxConnectButton->click();
    // A typed path fails with the system's reason, and there is no Connected note.
    EXPECT_EQ(Log(), "Cannot open /nonexistent/ttyUSB9: No such file or directory\n");
}

TEST_F(TerminalWindow, ConnectWithNoCom4DeviceLogsOnlyTheError) {
    qputenv("TELVARA_COM4", "/nonexistent/ttyCOM4");
    form.uxConnectButton->click();
    const QString log = Log();
    EXPECT_TRUE(log.endsWith('\n'));
    // Exactly one line break, at the end, means that the error is a single line with nothing else
    // logged.
    EXPECT_EQ(log.count('\n'), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("COM4"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Connected"))) << log.toStdString();
}

TEST_F(TerminalWindow, ConnectToAPortThatAnotherProgramHoldsLogsIt) {
    // A second control opens the same device through COM4 and holds it until the test ends.
    QtSerialPortControl other;
    other.CommPort(4);
    other.PortOpen(true);
    form.uxConnectButton->click();
    EXPECT_EQ(Log().toStdString(), "COM4 (" + pty.SlavePath() + ") is in use by another program\n");
    // The refused window must not be left counting its port as open.
    EXPECT_FALSE(form.MSComm1->PortOpen());
}

TEST_F(TerminalWindow, ConnectTwiceLogsTheControlsError) {
    Connect();
    form.uxConnectButton->click();
    // The second click logs the control's error and no second Connected note.
    EXPECT_EQ(Log(), "*** Connected to COM4 ***\nPort already open\n");
}

TEST_F(TerminalWindow, DisconnectClosesAndSaysSo) {
    Connect();
    form.uxDisconnectButton->click();
    EXPECT_FALSE(form.MSComm1->PortOpen());
    EXPECT_EQ(Log(), "*** Connected to COM4 ***\n*** Disconnected from COM4 ***\n");
}

class TerminalSends : public TerminalWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalSends, TheLineWithCrAndEmptiesTheBox) {
    Connect();
    QTest::keyClicks(form.uxDataToSend, QStringLiteral("AT"));
    // As a std::string, so that == below compares the characters and not two pointers.
    const std::string way = GetParam();
    if (way == "Return")
        QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    else if (way == "KeypadEnter")
        QTest::keyClick(form.uxDataToSend, Qt::Key_Enter, Qt::KeypadModifier);
    else
        form.uxSendButton->click();
    EXPECT_EQ(LineOutput(3), "AT\r");
    EXPECT_EQ(form.uxDataToSend->text(), "");
    // A sent line is not written to the log by the window; only what the device sends back would
    // show there.
    EXPECT_EQ(Log(), "*** Connected to COM4 ***\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalSends,
                         ::testing::Values("Return", "KeypadEnter", "SendButton"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(TerminalWindow, SendWhileClosedLogsTheErrorAndKeepsTheText) {
    form.uxDataToSend->setText(QStringLiteral("AT"));
    form.uxSendButton->click();
    EXPECT_EQ(Log(), "Operation valid only when the port is open\n");
    // The text is kept after a failed send, so that it need not be typed again.
    EXPECT_EQ(form.uxDataToSend->text(), "AT");
}

TEST_F(TerminalWindow, PiecesArePutTogetherAsTheyCame) {
    Connect();
    pty.Write("O");
    // Waiting for the O makes sure that it was read and shown before the rest is written, so the
    // line really comes in two pieces.
    ASSERT_TRUE(LogBecomes("*** Connected to COM4 ***\nO"));
    pty.Write("K\r\n");
    EXPECT_TRUE(LogBecomes("*** Connected to COM4 ***\nOK\n")) << Log().toStdString();
}

TEST_F(TerminalWindow, DeviceGoingAwayIsLoggedOnALineOfItsOwn) {
    Connect();
    // No line end follows, so the log's last line is still open when the device goes; the closing
    // note has to start a new one.
    pty.Write("AT");
    ASSERT_TRUE(LogBecomes("*** Connected to COM4 ***\nAT"));
    pty.HangUp();
    EXPECT_TRUE(
        LogBecomes("*** Connected to COM4 ***\nAT\n*** COM4 closed: the device went away ***\n"))
        << Log().toStdString();
    EXPECT_FALSE(form.MSComm1->PortOpen());
}

// One way of sending: press acts on a box holding typed, sent is what must reach the device, and
// boxAfter is what the box holds then.
struct Press {
    const char* name;
    QString typed;
    std::function<void(Form1&)> press;
    std::string sent;
    QString boxAfter;
};

// GoogleTest finds this overload by its name and uses it to print the parameter in its messages.
void PrintTo(const Press& press, std::ostream* out) {
    *out << press.name;
}

class TerminalPresses : public TerminalWindow, public ::testing::WithParamInterface<Press> {};

TEST_P(TerminalPresses, SendWhatTheySayAndEmptyTheBoxOnlyAfterAWrite) {
    form.uxDataToSend->setText(GetParam().typed);
    GetParam().press(form);  // while closed: nothing goes out and the text stays
    EXPECT_EQ(Log(), "Operation valid only when the port is open\n");
    EXPECT_EQ(form.uxDataToSend->text(), GetParam().typed);
    // Removes the error of the first press, since Connect expects a log with nothing before its
    // own note.
    form.uxDataReceived->clear();
    Connect();
    GetParam().press(form);
    // The first press adds nothing here: had it been kept and sent on connecting, the output would
    // be longer than sent.
    EXPECT_EQ(LineOutput(GetParam().sent.size()), GetParam().sent);
    EXPECT_EQ(form.uxDataToSend->text(), GetParam().boxAfter);
    EXPECT_EQ(Log(), "*** Connected to COM4 ***\n");
}

void Key(Form1& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form.uxDataToSend, key, modifiers);
}

// Esc is the case that leaves the box alone: it sends 1B and "Hi" stays. In the last case é goes
// out as the single byte E9, while the euro sign and the emoji go out as three and four bytes of
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    ButtonsAndKeys, TerminalPresses,
    ::testing::Values(
        Press{"SendWithoutCR", "AT", [](Form1& f) { f.uxSendWithoutCR->click(); }, "AT", ""},
        Press{"SendCR", "", [](Form1& f) { f.uxSendCR->click(); }, "\r", ""},
        Press{"SendCtrlZ", "Hello", [](Form1& f) { f.uxSendCtrlZ->click(); }, "Hello\x1a", ""},
        Press{"SendCtrlZAlone", "", [](Form1& f) { f.uxSendCtrlZ->click(); }, "\x1a", ""},
        Press{"CtrlZKey", "Hi", [](Form1& f) { Key(f, Qt::Key_Z, Qt::ControlModifier); },
              "Hi\x1a", ""},
        Press{"EscKeySendsEscAlone", "Hi", [](Form1& f) { Key(f, Qt::Key_Escape); }, "\x1b",
              "Hi"},
        Press{"NonLatinLettersAsUtf8", QStringLiteral("\u00e9\u20ac\U0001F600"),
              [](Form1& f) { f.uxSendButton->click(); }, "\xE9\xE2\x82\xAC\xF0\x9F\x98\x80\r",
              ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The choice applies from the next line sent, without reconnecting: AT goes out with CR LF, then
// LF, then CR, which makes 4 + 3 + 3 = 10 bytes.
TEST_F(TerminalWindow, SendAddsTheLineEndingChosen) {
    Connect();
    for (QAction* ending : {form.uxLineEndCrLfMenuItem, form.uxLineEndLfMenuItem,
                            form.uxLineEndCrMenuItem}) {
        ending->trigger();
        QTest::keyClicks(form.uxDataToSend, QStringLiteral("AT"));
        QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    }
    EXPECT_EQ(LineOutput(10), "AT\r\nAT\nAT\r");
}

TEST_F(TerminalWindow, UpAndDownStepThroughTheLinesSent) {
    Connect();
    for (const char* line : {"AT", "ATI", "AT+CSQ"}) {
        QTest::keyClicks(form.uxDataToSend, QString::fromLatin1(line));
        QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    }
    // Typed but not sent: stepping down past the newest line has to bring this text back.
    QTest::keyClicks(form.uxDataToSend, QStringLiteral("AT+C"));
    std::vector<QString> seen;
    const auto step = [&](Qt::Key key) {
        QTest::keyClick(form.uxDataToSend, key);
        seen.push_back(form.uxDataToSend->text());
    };
    // One step more than there are lines each way: the fourth Up stays at AT, the third Down
    // returns to AT+C and the fourth stays there.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down,
                        Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
        step(key);
    EXPECT_EQ(seen, (std::vector<QString>{"AT+CSQ", "ATI", "AT", "AT", "ATI", "AT+CSQ", "AT+C",
                                          "AT+C"}));
    // Starts again from the typed text, so one Up gives the newest line, AT+CSQ.
    step(Qt::Key_Up);
    QTest::keyClick(form.uxDataToSend, Qt::Key_Return);  // sent again from the history
    EXPECT_EQ(LineOutput(18), "AT\rATI\rAT+CSQ\rAT+CSQ\r");
}

TEST_F(TerminalWindow, TheKeysAreToldInTheBoxsTooltip) {
    const QString tip = form.uxDataToSend->toolTip();
    EXPECT_TRUE(tip.contains("Ctrl+Z") && tip.contains("Esc")) << tip.toStdString();
}

}  // namespace
