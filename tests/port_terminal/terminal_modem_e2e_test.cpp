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
