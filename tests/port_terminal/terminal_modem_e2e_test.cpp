// The terminal on COM4 talking to a simulated modem.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "form1.h"
#include "modem_sim_process.h"

namespace {

constexpr int kDeadlineMs = 5000;

TEST(TerminalWithModem, TypedCommandIsAnswered) {
    ModemSim modem({}, 4);
    ASSERT_TRUE(modem.Started()) << modem.Error();
    Form1 form;
    form.uxConnectButton->click();
    QTest::keyClicks(form.uxDataToSend, QStringLiteral("AT+CGMI"));
    QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    const auto log = [&] { return form.uxDataReceived->toPlainText(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().endsWith("OK\n"); }, kDeadlineMs))
        << log().toStdString();
    EXPECT_TRUE(log().startsWith("*** Connected to COM4 ***\n")) << log().toStdString();
    EXPECT_EQ(modem.ReceivedCommands(), std::vector<std::string>{"AT+CGMI"});
    form.uxDisconnectButton->click();
    EXPECT_TRUE(log().endsWith("OK\n*** Disconnected from COM4 ***\n")) << log().toStdString();
}

}  // namespace

namespace {

TEST(TerminalWithModem, OpensThePortAgainWhenTheDeviceComesBack) {
    ModemSim modem({}, 4);
    ASSERT_TRUE(modem.Started()) << modem.Error();
    Form1 form;
    form.uxConnectButton->click();
    const auto log = [&] { return form.uxDataReceived->toPlainText(); };
    modem.EndProcess();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log().endsWith("*** COM4 closed: the device went away ***\n"); }, 2000))
        << log().toStdString();
    ASSERT_TRUE(modem.StartAgain()) << modem.Error();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log().endsWith("*** Connected to COM4 again ***\n"); }, kDeadlineMs))
        << log().toStdString();
    QTest::keyClicks(form.uxDataToSend, QStringLiteral("AT"));
    QTest::keyClick(form.uxDataToSend, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log().endsWith("OK\n"); }, kDeadlineMs))
        << log().toStdString();
}

}  // namespace
