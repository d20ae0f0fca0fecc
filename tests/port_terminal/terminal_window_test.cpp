// The serial terminal's window over a real pseudo-terminal standing in for COM4.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "form1.h"
#include "pty_pair.h"
#include "qt_serial_port_control.h"

namespace {

constexpr int kDeadlineMs = 5000;

class TerminalWindow : public ::testing::Test {
protected:
    TerminalWindow() {
        EXPECT_TRUE(pty.Ok());
        qputenv("TELVARA_COM4", QByteArray::fromStdString(pty.SlavePath()));
        form.show();
    }
    ~TerminalWindow() override { qunsetenv("TELVARA_COM4"); }

    QString Log() const { return form.uxDataReceived->toPlainText(); }
    void Connect() {
        form.uxConnectButton->click();
        ASSERT_EQ(Log(), "*** Connected to COM4 ***\n");
    }
    // What the terminal has written to the line, once `expected` many characters are there.
    std::string LineOutput(std::size_t expected) {
        std::string out;
        // A short result is the test's failure, seen where it compares.
        (void)QTest::qWaitFor([&] { return (out += pty.ReadAvailable()).size() >= expected; },
                              kDeadlineMs);
        return out;
    }
    bool LogBecomes(const QString& text) {
        return QTest::qWaitFor([&] { return Log() == text; }, kDeadlineMs);
    }

    PtyPair pty;
    Form1 form;
};

TEST_F(TerminalWindow, StartsWithAnEmptyReadOnlyLogAndThePortClosed) {
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(form.uxDataReceived->isReadOnly());
    EXPECT_FALSE(form.MSComm1->PortOpen());
    EXPECT_TRUE(form.uxSerialPortList->isEditable());
    EXPECT_EQ(form.uxSerialPortList->count(), 0);
    EXPECT_EQ(form.uxSendCtrlZ->text(), "Send Ctrl-Z");
    EXPECT_EQ(form.uxDataToSend->geometry(), QRect(8, 51, 337, 21));
    EXPECT_EQ(form.uxDataReceived->geometry(), QRect(8, 120, 425, 273));
}

TEST_F(TerminalWindow, ConnectOpensCom4AndSaysSo) {
    Connect();
    EXPECT_TRUE(form.MSComm1->PortOpen());
    EXPECT_EQ(form.MSComm1->CommPort(), 4);
}

TEST_F(TerminalWindow, PortListIsNotRead) {
    form.uxSerialPortList->setEditText(QStringLiteral("COM7"));
    Connect();
}

TEST_F(TerminalWindow, ConnectWithNoCom4DeviceLogsOnlyTheError) {
    qputenv("TELVARA_COM4", "/nonexistent/ttyCOM4");
    form.uxConnectButton->click();
    const QString log = Log();
    EXPECT_TRUE(log.endsWith('\n'));
    EXPECT_EQ(log.count('\n'), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("COM4"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Connected"))) << log.toStdString();
}

TEST_F(TerminalWindow, ConnectToAPortThatAnotherProgramHoldsLogsIt) {
    QtSerialPortControl other;
    other.CommPort(4);
    other.PortOpen(true);
    form.uxConnectButton->click();
    EXPECT_EQ(Log().toStdString(), "COM4 (" + pty.SlavePath() + ") is in use by another program\n");
    EXPECT_FALSE(form.MSComm1->PortOpen());
}

TEST_F(TerminalWindow, ConnectTwiceLogsTheControlsError) {
    Connect();
    form.uxConnectButton->click();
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
    const std::string way = GetParam();
    if (way == "Return")
        QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    else if (way == "KeypadEnter")
        QTest::keyClick(form.uxDataToSend, Qt::Key_Enter, Qt::KeypadModifier);
    else
        form.uxSendButton->click();
    EXPECT_EQ(LineOutput(3), "AT\r");
    EXPECT_EQ(form.uxDataToSend->text(), "");
    EXPECT_EQ(Log(), "*** Connected to COM4 ***\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalSends,
                         ::testing::Values("Return", "KeypadEnter", "SendButton"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(TerminalWindow, SendWhileClosedLogsTheErrorAndKeepsTheText) {
    form.uxDataToSend->setText(QStringLiteral("AT"));
    form.uxSendButton->click();
    EXPECT_EQ(Log(), "Operation valid only when the port is open\n");
    EXPECT_EQ(form.uxDataToSend->text(), "AT");
}

TEST_F(TerminalWindow, PiecesArePutTogetherAsTheyCame) {
    Connect();
    pty.Write("O");
    ASSERT_TRUE(LogBecomes("*** Connected to COM4 ***\nO"));
    pty.Write("K\r\n");
    EXPECT_TRUE(LogBecomes("*** Connected to COM4 ***\nOK\n")) << Log().toStdString();
}

TEST_F(TerminalWindow, DeviceGoingAwayIsLoggedOnALineOfItsOwn) {
    Connect();
    pty.Write("AT");
    ASSERT_TRUE(LogBecomes("*** Connected to COM4 ***\nAT"));
    pty.HangUp();
    EXPECT_TRUE(
        LogBecomes("*** Connected to COM4 ***\nAT\n*** COM4 closed: the device went away ***\n"))
        << Log().toStdString();
    EXPECT_FALSE(form.MSComm1->PortOpen());
}

TEST_F(TerminalWindow, ButtonsWithoutBehaviourSendNothing) {
    Connect();
    form.uxDataToSend->setText(QStringLiteral("AT"));
    for (QPushButton* button : {form.uxSendWithoutCR, form.uxSendCR, form.uxSendCtrlZ})
        button->click();
    form.uxSendButton->click();  // marks the end of what went out
    EXPECT_EQ(LineOutput(3), "AT\r");
    EXPECT_EQ(Log(), "*** Connected to COM4 ***\n");
}

}  // namespace
