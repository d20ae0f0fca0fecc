// The main window: load state, connecting and disconnecting, the list and its poll.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "cp437.h"
#include "main_form_fixture.h"
#include "signal_meter.h"

namespace {

const std::string kTwoMessages =
    ListedMessage(1, "REC READ", "5559876543", "07/04/30,14:05:09-20", "Hello") +
    ListedMessage(2, "REC UNREAD", "15551234567", "07/04/30,15:00:00-20",
                  "Gr\x81\xe1"
                  "e, Ma\x84");

const std::vector<QWidget*> ConnectionButtons(MainForm& form) {
    return {form.uxDisconnectButton, form.uxRefreshButton, form.uxViewButton, form.uxCreateButton,
            form.uxDeleteButton};
}

void ExpectConnectionControls(MainForm& form, bool enabled) {
    for (QWidget* control : ConnectionButtons(form))
        EXPECT_EQ(control->isEnabled(), enabled) << control->objectName().toStdString();
    EXPECT_EQ(form.uxSynchronizeClockMenuItem->isEnabled(), enabled);
    EXPECT_EQ(form.uxInfoMenuItem->isEnabled(), enabled);
    EXPECT_EQ(form.uxConnectButton->isEnabled(), !enabled);
    EXPECT_EQ(form.uxSerialPortList->isEnabled(), !enabled);
}

TEST_F(MainFormTest, LoadsDisconnectedWithItsPortsColumnsAndTimers) {
    ASSERT_EQ(form->uxSerialPortList->count(), 16);
    EXPECT_EQ(form->uxSerialPortList->itemText(0), "COM1");
    EXPECT_EQ(form->uxSerialPortList->itemText(15), "COM16");
    EXPECT_EQ(form->uxSerialPortList->currentText(), "COM1");
    ExpectConnectionControls(*form, false);
    EXPECT_FALSE(form->CheckMessagesTimer.isActive());
    EXPECT_FALSE(form->SignalQualityTimer.isActive());
    EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
    EXPECT_EQ(form->CheckMessagesTimer.interval(), 100);
    EXPECT_EQ(form->SignalQualityTimer.interval(), 10'000);
    EXPECT_EQ(MainForm().ListMessagesTimeout, 2000);
    EXPECT_FALSE(form->MM->PortOpen());
    EXPECT_FALSE(form->uxAutoReply->isChecked());

    const QStringList headers = {"Index", "Status", "From", "Sent", "Message"};
    const int widths[] = {50, 60, 100, 120, 250};
    ASSERT_EQ(form->uxMessageList->columnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->uxMessageList->headerItem()->text(i), headers[i]);
        EXPECT_EQ(form->uxMessageList->columnWidth(i), widths[i]);
    }
}

TEST_F(MainFormTest, HasTheCaptionsPlacesAndMenusOfItsLayout) {
    EXPECT_EQ(form->windowTitle(), "Telvara Demo Application");
    EXPECT_EQ(form->centralWidget()->size(), QSize(704, 436));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form->uxConnectButton->text(), "Connect");
    EXPECT_EQ(form->uxConnectButton->geometry(), QRect(184, 8, 81, 25));
    EXPECT_EQ(form->uxMessageList->geometry(), QRect(96, 40, 601, 365));
    EXPECT_EQ(form->uxSignalBox->geometry(), QRect(656, 8, 25, 17));
    EXPECT_EQ(form->uxStatusBar->geometry(), QRect(8, 416, 697, 20));
    EXPECT_EQ(form->uxAutoReply->text(), "Auto-Reply");
    for (const char* name :
         {"uxSerialPortList", "uxConnectButton", "uxDisconnectButton", "uxAutoReply", "uxSignalBox",
          "uxSignalLabel", "uxRefreshButton", "uxViewButton", "uxCreateButton", "uxDeleteButton",
          "uxMessageList", "uxStatusBar"})
        EXPECT_TRUE(form->findChild<QWidget*>(name)) << name;

    const QList<QAction*> bar = form->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[0]->menu()->objectName(), "uxFileMenuItem");
    EXPECT_EQ(bar[0]->menu()->actions().value(0)->text(), "E&xit");
    EXPECT_EQ(bar[1]->objectName(), "uxSynchronizeClockMenuItem");
    EXPECT_EQ(bar[1]->text(), "&Synchronize Clock");
    EXPECT_EQ(bar[2]->objectName(), "uxInfoMenuItem");
    EXPECT_EQ(bar[2]->text(), "&Info");
}

TEST_F(MainFormTest, ConnectPreparesTheModemAndFillsTheList) {
    ConnectListing(kTwoMessages);

    const std::vector<std::string> prepared = {"ATE0", "AT+CNMI=2,1,0,0,0", "AT+CSCS=\"PCCP437\"",
                                               "AT+CMGL=\"ALL\"", "AT+CSQ"};
    ASSERT_GE(port->written.size(), prepared.size());
    EXPECT_EQ(std::vector<std::string>(port->written.begin(), port->written.begin() + 5), prepared);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0), (QStringList{"1", "Read", "555-987-6543", "07/04/30,14:05:09-20", "Hello"}));
    // Code page 437 is shown as the characters it stands for.
    EXPECT_EQ(Row(1), (QStringList{"2", "Unread", "1-555-123-4567", "07/04/30,15:00:00-20",
                                   QString::fromUtf8("Grüße, Maä")}));
    EXPECT_EQ(form->uxStatusBar->text(), "Updating Index 2...");
    ExpectConnectionControls(*form, true);
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
    EXPECT_TRUE(form->SignalQualityTimer.isActive());
    EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
    EXPECT_EQ(form->uxSignalLabel->text(), "15");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainFormTest, ConnectToAnEmptyModemShowsThePortAndListsNothing) {
    form->uxSerialPortList->setCurrentText("COM12");
    ConnectListing();
    EXPECT_EQ(port->CommPort(), 12);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(form->uxStatusBar->text(), "Connected to port 12");
}

struct ConnectFailure {
    const char* name;
    bool refuseOpen;
    const char* failingCommand;
    const char* warning;
};

class ConnectFailureTest : public MainFormTest,
                           public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(ConnectFailureTest, WarnsAndStaysDisconnected) {
    const ConnectFailure& c = GetParam();
    port->refuseOpen = c.refuseOpen;
    if (c.failingCommand)
        port->answers[c.failingCommand] = "\r\nERROR\r\n";
    form->uxSerialPortList->setCurrentText("COM3");
    ConnectListing();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.warning);
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(boxes.boxes[0].title, "Telvara Demo Application");
    ExpectConnectionControls(*form, false);
    EXPECT_FALSE(form->CheckMessagesTimer.isActive());
    EXPECT_EQ(port->Count("AT+CMGL=\"ALL\""), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, ConnectFailureTest,
                         ::testing::Values(ConnectFailure{"PortDoesNotOpen", true, nullptr,
                                                          "Error connecting to port 3"},
                                           ConnectFailure{"IndicationRefused", false,
                                                          "AT+CNMI=2,1,0,0,0",
                                                          "Error setting New Message Indication"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, DisconnectEmptiesTheListAndClearsTheMeter) {
    ConnectListing(kTwoMessages);
    form->uxDisconnectButton_Click();
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(form->MM->PortOpen());
    EXPECT_EQ(form->uxStatusBar->text(), "Disconnected from port 1");
    EXPECT_EQ(form->uxSignalLabel->text(), "");
    EXPECT_FALSE(form->uxSignalBox->Reading());
    ExpectConnectionControls(*form, false);
    EXPECT_FALSE(form->CheckMessagesTimer.isActive());
    EXPECT_FALSE(form->SignalQualityTimer.isActive());
}

TEST_F(MainFormTest, FailedDisconnectKeepsTheControlsButStopsPollingAndTheMeter) {
    ConnectListing(kTwoMessages);
    port->refuseClose = true;
    form->uxDisconnectButton_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Error disconnecting from port 1"});
    EXPECT_EQ(form->uxStatusBar->text(), "Updating Index 2...");
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(form->uxDisconnectButton->isEnabled());
    EXPECT_FALSE(form->CheckMessagesTimer.isActive());
    EXPECT_EQ(form->uxSignalLabel->text(), "");
}

TEST_F(MainFormTest, ANewMessageGetsItsRowFromThePoll) {
    ConnectListing(kTwoMessages);
    port->answers["AT+CMGR=2"] =
        ReadAnswer("REC UNREAD", "5550001111", "07/05/01,09:00:00-20", "Second try");
    port->Arrive("\r\n+CMTI: \"SM\",2\r\n");
    port->Arrive("\r\n+CMTI: \"SM\",7\r\n");  // not stored: its read fails
    port->answers["AT+CMGR=7"] = "\r\n+CMS ERROR: 321\r\n";
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 3; }));
    // Index 2 was rewritten in place; index 7 is new, with nothing read.
    EXPECT_EQ(Row(1),
              (QStringList{"2", "Unread", "555-000-1111", "07/05/01,09:00:00-20", "Second try"}));
    EXPECT_EQ(Row(2), (QStringList{"7", "Read", "", "", ""}));
    EXPECT_EQ(form->uxStatusBar->text(), "Updating Index 7...");
    const auto at = [&](const std::string& line) {
        return std::find(port->written.begin(), port->written.end(), line) - port->written.begin();
    };
    EXPECT_LT(at("AT+CSCS=\"PCCP437\""), at("AT+CMGR=2"));
}

struct AutoReplyCase {
    const char* name;
    std::string sender;
    std::string text;
    const char* excerpt;  // nullptr: no reply is sent
};

class AutoReplyTest : public MainFormTest, public ::testing::WithParamInterface<AutoReplyCase> {};

TEST_P(AutoReplyTest, AnswersThePhoneNumberAsRead) {
    const AutoReplyCase& c = GetParam();
    const QDateTime now(QDate(2007, 4, 30), QTime(14, 5, 9));
    SetLocalNowForTesting([now] { return now; });
    ConnectListing();
    form->uxAutoReply->setChecked(true);
    port->answers["AT+CMGR=4"] = ReadAnswer("REC UNREAD", c.sender, "07/04/30,14:05:00-20", c.text);
    port->Arrive("\r\n+CMTI: \"SM\",4\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    // The row is written, then the reply sent, in the one tick that has now ended.
    if (!c.excerpt) {
        EXPECT_EQ(port->Count("AT+CMGS=" + c.sender), 0);
        return;
    }
    ASSERT_EQ(port->Count("AT+CMGS=" + c.sender), 1);
    QString date = FormatGeneralDateTime(now);
    for (QChar& ch : date)
        if (ch.isSpace())
            ch = QLatin1Char(' ');
    const std::string expected =
        "Message Received Successfully at " + *ToCp437(date).bytes + ": " + c.excerpt + "...";
    EXPECT_EQ(port->written.back(), expected);
}

INSTANTIATE_TEST_SUITE_P(Senders, AutoReplyTest,
                         ::testing::Values(AutoReplyCase{"TenDigits", "5559876543",
                                                         "Hello there, how are you", "Hello ther"},
                                           AutoReplyCase{"ShortTextWhole", "+15559876543", "Hi",
                                                         "Hi"},
                                           AutoReplyCase{"ControlCharactersBlanked", "5559876543",
                                                         "a\tb\x1a"
                                                         "c",
                                                         "a b c"},
                                           AutoReplyCase{"AlphanumericSenderNotAnswered", "MyBank",
                                                         "Your code", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, DeleteRemovesTheSelectedMessage) {
    ConnectListing(kTwoMessages);
    Select(1);
    form->uxDeleteButton_Click();
    EXPECT_EQ(port->Count("AT+CMGD=2"), 1);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)[0], "1");
}

TEST_F(MainFormTest, FailedDeleteIsSilentAndKeepsTheRow) {
    ConnectListing(kTwoMessages);
    port->answers["AT+CMGD=1"] = "\r\n+CMS ERROR: 321\r\n";
    Select(0);
    form->uxDeleteButton_Click();
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainFormTest, DeleteAndViewWithoutASelectedRowDoNothing) {
    ConnectListing(kTwoMessages);
    const std::size_t before = port->written.size();
    form->uxDeleteButton_Click();
    form->uxViewButton_Click();
    EXPECT_EQ(port->written.size(), before);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(modalsShown, 0);
}

TEST_F(MainFormTest, RefreshUpdatesRowsInPlaceAndKeepsRowsNoLongerListed) {
    ConnectListing(kTwoMessages);
    port->answers["AT+CMGL=\"ALL\""] =
        ListedMessage(2, "REC READ", "15551234567", "07/04/30,15:00:00-20", "Now read") +
        ListedMessage(9, "REC UNREAD", "123", "07/05/02,10:00:00-20", "") + Ok();
    form->uxRefreshButton_Click();
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(0)[0], "1");
    EXPECT_EQ(Row(1),
              (QStringList{"2", "Read", "1-555-123-4567", "07/04/30,15:00:00-20", "Now read"}));
    EXPECT_EQ(Row(2), (QStringList{"9", "Unread", "123", "07/05/02,10:00:00-20", ""}));
    ExpectConnectionControls(*form, true);
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
}

TEST_F(MainFormTest, RefreshEndsAfterItsQuietTimeAcrossMidnight) {
    // The local clock stands a moment before midnight; the quiet time is not measured on it.
    const QDateTime lateNight(QDate(2026, 12, 31), QTime(23, 59, 59, 900));
    SetLocalNowForTesting([lateNight] { return lateNight; });
    form->ListMessagesTimeout = 300;
    ConnectListing();
    EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
    EXPECT_GE(EventPump::Clock::now() - form->ListActivityTime, std::chrono::milliseconds(300));
}

TEST_F(MainFormTest, ExitWhileDisconnectedUnloadsWithoutDisconnecting) {
    form->show();
    form->uxFileExitMenuItem->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->MM, nullptr);
}

TEST_F(MainFormTest, ExitWhileConnectedDisconnectsThenUnloads) {
    form->show();
    ConnectListing(kTwoMessages);
    form->uxFileExitMenuItem->trigger();
    EXPECT_EQ(Rows(), 0);  // the Disconnect handler ran
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->MM, nullptr);
}

}  // namespace
