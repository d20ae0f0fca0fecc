// The terminal on COM4 talking to a simulated modem.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "form1.h"
#include "modem_sim_process.h"

namespace {

// An upper bound only: each wait returns as soon as its condition holds.
constexpr int kDeadlineMs = 5000;

TEST(TerminalWithModem, TypedCommandIsAnswered) {
    ModemSim modem({}, 4);
    ASSERT_TRUE(modem.Started()) << modem.Error();
    Form1 form;
    form.uxConnectButton->click();
    QTest::keyClicks(form.uxDataToSend, QStringLiteral("AT+CGMI"));
    QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    const auto log = [&] { return form.uxDataReceived->toPlainText(); };
    // qWaitFor keeps the Qt event loop running, which lets the window take in the answer while the
    // test waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().endsWith("OK\n"); }, kDeadlineMs))
        << log().toStdString();
    EXPECT_TRUE(log().startsWith("*** Connected to COM4 ***\n")) << log().toStdString();
    EXPECT_EQ(modem.ReceivedCommands(), std::vector<std::string>{"AT+CGMI"});
    form.uxDisconnectButton->click();
    // Checked without a wait: the note has to be in the log by the time click() returns.
    EXPECT_TRUE(log().endsWith("OK\n*** Disconnected from COM4 ***\n")) << log().toStdString();
}

// Two terminals on two simulated phones: COM4 (5551230001) sends, COM5 (5551230002) receives.
class TerminalsOnANetwork : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(net.Started()) << net.Error();
        // Only the receiver's port is changed; the sender connects with COM4, the item selected at
        // the start.
        receiver.uxSerialPortList->setEditText(QStringLiteral("COM5"));
        for (Form1* form : {&sender, &receiver}) {
            form->uxConnectButton->click();
            // Text mode, so that the message can be typed and read back as plain characters.
            Type(*form, "AT+CMGF=1");
            ASSERT_TRUE(LogEndsWith(*form, "OK\n")) << Log(*form).toStdString();
        }
        // Makes the receiving modem announce a stored message with +CMTI, which the tests wait
        // for.
        Type(receiver, "AT+CNMI=2,1,0,0,0");
        ASSERT_TRUE(LogEndsWith(receiver, "OK\n")) << Log(receiver).toStdString();
    }
    static QString Log(const Form1& form) { return form.uxDataReceived->toPlainText(); }
    static bool LogEndsWith(const Form1& form, const QString& end) {
        return QTest::qWaitFor([&] { return Log(form).endsWith(end); }, kDeadlineMs);
    }
    // With enter false the text stays in the box unsent, ready for a button or key that ends a
    // message.
    static void Type(Form1& form, const char* line, bool enter = true) {
        QTest::keyClicks(form.uxDataToSend, QString::fromLatin1(line));
        if (enter)
            QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    }
    void StartMessage() {
        Type(sender, "AT+CMGS=\"5551230002\"");
        // The modem takes the message text only after this prompt, so nothing may be typed before
        // it shows.
        ASSERT_TRUE(LogEndsWith(sender, "> ")) << Log(sender).toStdString();
    }

    // Declared before the two windows, so it is built first and destroyed last: the simulated
    // phones outlast the terminals that talk to them.
    ModemSimNetwork net{"5551230001", "5551230002", 4, 5};
    Form1 sender;
    Form1 receiver;
};

TEST_F(TerminalsOnANetwork, AMessageEndedWithTheCtrlZButtonReachesTheOtherPhone) {
    StartMessage();
    Type(sender, "Hello from Sertalk", false);
    // The button sends the box's text with Ctrl-Z after it and no CR, which ends the message at
    // the prompt.
    sender.uxSendCtrlZ->click();
    ASSERT_TRUE(LogEndsWith(sender, "OK\n")) << Log(sender).toStdString();
    EXPECT_TRUE(Log(sender).contains("+CMGS: ")) << Log(sender).toStdString();
    EXPECT_EQ(sender.uxDataToSend->text(), "");
    // The announcement arrives at the other terminal on its own; index 1 is the place that AT+CMGR
    // reads below.
    ASSERT_TRUE(LogEndsWith(receiver, "+CMTI: \"SM\",1\n")) << Log(receiver).toStdString();
    Type(receiver, "AT+CMGR=1");
    ASSERT_TRUE(LogEndsWith(receiver, "OK\n")) << Log(receiver).toStdString();
    EXPECT_TRUE(Log(receiver).contains("\"5551230001\"")) << Log(receiver).toStdString();
    // The line breaks on both sides show that the text came as a line of its own, with nothing
    // added to it.
    EXPECT_TRUE(Log(receiver).contains("\nHello from Sertalk\n")) << Log(receiver).toStdString();
}

TEST_F(TerminalsOnANetwork, EscCancelsTheMessageAtThePrompt) {
    StartMessage();
    Type(sender, "never sent", false);
    QTest::keyClick(sender.uxDataToSend, Qt::Key_Escape);
    // Esc sends only itself and leaves the box as it was; without this the next line would go out
    // as "never sentAT".
    sender.uxDataToSend->clear();
    Type(sender, "AT");  // the modem is back at its command line
    ASSERT_TRUE(LogEndsWith(sender, "OK\n")) << Log(sender).toStdString();
    EXPECT_FALSE(Log(sender).contains("+CMGS: ")) << Log(sender).toStdString();
    // The next message is the first to arrive.
    StartMessage();
    Type(sender, "second", false);
    QTest::keyClick(sender.uxDataToSend, Qt::Key_Z, Qt::ControlModifier);
    // Index 1 again: had the cancelled message been delivered, this one would have been stored
    // after it.
    ASSERT_TRUE(LogEndsWith(receiver, "+CMTI: \"SM\",1\n")) << Log(receiver).toStdString();
    Type(receiver, "AT+CMGR=1");
    ASSERT_TRUE(LogEndsWith(receiver, "OK\n")) << Log(receiver).toStdString();
    EXPECT_TRUE(Log(receiver).contains("\nsecond\n")) << Log(receiver).toStdString();
    EXPECT_FALSE(Log(receiver).contains("never sent")) << Log(receiver).toStdString();
}

}  // namespace

namespace {

TEST(TerminalWithModem, OpensThePortAgainWhenTheDeviceComesBack) {
    ModemSim modem({}, 4);
    ASSERT_TRUE(modem.Started()) << modem.Error();
    Form1 form;
    form.uxConnectButton->click();
    const auto log = [&] { return form.uxDataReceived->toPlainText(); };
    // Ending the simulator takes the device away while the port is open.
    modem.EndProcess();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log().endsWith("*** COM4 closed: the device went away ***\n"); }, 2000))
        << log().toStdString();
    ASSERT_TRUE(modem.StartAgain()) << modem.Error();
    // Connect is not clicked a second time: the window itself has to notice the device and open
    // the port.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log().endsWith("*** Connected to COM4 again ***\n"); }, kDeadlineMs))
        << log().toStdString();
    // An answer shows that the reopened port carries data both ways, not just that the note was
    // logged.
    QTest::keyClicks(form.uxDataToSend, QStringLiteral("AT"));
    QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log().endsWith("OK\n"); }, kDeadlineMs))
        << log().toStdString();
}

}  // namespace
