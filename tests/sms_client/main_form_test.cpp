// The main window: load state, connecting, disconnecting and exit.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "main_form_fixture.h"
#include "signal_meter.h"

namespace {

// Checks the main window from load to exit: its first state and layout, what connecting sends and
// shows, and what a disconnect or exit leaves behind. Connecting writes a fixed run of commands to
// the scripted port, fills the list from the answer and starts the timers; disconnecting undoes
// this. The tests call the handlers or trigger the menu action, then compare the port's written
// lines, the rows, the status line and the timers. Answers and refusals must be set on the port
// before the step that meets them.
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
    // A fresh form is asked for the default, because the fixture's form may run with a shorter
    // quiet time.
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
    // The lookup goes by object name, which is set apart from the member pointers used above, so a
    // widget can exist and still fail here.
    for (const char* name :
         {"uxSerialPortList", "uxConnectButton", "uxDisconnectButton", "uxAutoReply", "uxSignalBox",
          "uxSignalLabel", "uxRefreshButton", "uxViewButton", "uxCreateButton", "uxDeleteButton",
          "uxMessageList", "uxStatusBar"})
        EXPECT_TRUE(form->findChild<QWidget*>(name)) << name;

    const QList<QAction*> bar = form->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "&File");
    // The File entry is a menu and carries the name on its QMenu; the two entries after it are
    // plain actions with the name on the action itself.
    EXPECT_EQ(bar[0]->menu()->objectName(), "uxFileMenuItem");
    EXPECT_EQ(bar[0]->menu()->actions().value(0)->text(), "E&xit");
    EXPECT_EQ(bar[1]->objectName(), "uxSynchronizeClockMenuItem");
    EXPECT_EQ(bar[1]->text(), "&Synchronize Clock");
    EXPECT_EQ(bar[2]->objectName(), "uxInfoMenuItem");
    EXPECT_EQ(bar[2]->text(), "&Info");
}

TEST_F(MainFormTest, ConnectPreparesTheModemAndFillsTheList) {
    ConnectListing(kTwoMessages);

    // Connect's own AT, the listing in PDU mode, and text mode back for everything else.
    const std::vector<std::string> prepared = {
        "AT",        "ATE0",      "AT+CNMI=2,1,0,0,0", "AT+CSCS=\"PCCP437\"",
        "AT+CMGF=0", "AT+CMGL=4", "AT+CMGF=1",         "AT+CSQ"};
    // The comparison below takes eight iterators from the start, so a shorter record has to end
    // the test here. Lines written after the first eight are not compared.
    ASSERT_GE(port->written.size(), prepared.size());
    EXPECT_EQ(std::vector<std::string>(port->written.begin(), port->written.begin() + 8), prepared);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0), (QStringList{"1", "Read", "555-987-6543", "07/04/30,14:05:09-20", "Hello"}));
    // Code page 437 is shown as the characters it stands for.
    EXPECT_EQ(Row(1), (QStringList{"2", "Unread", "1-555-123-4567", "07/04/30,15:00:00-20",
                                   QString::fromUtf8("Grüße, Maä")}));
    // Each listed row overwrites the status line, so the last index stays there instead of the
    // text about the port.
    EXPECT_EQ(form->uxStatusBar->text(), "Updating Index 2...");
    ExpectConnectionControls(*form, true);
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
    EXPECT_TRUE(form->SignalQualityTimer.isActive());
    EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
    // The label is already filled because connecting sends AT+CSQ itself, as the eighth command,
    // without waiting for the ten-second timer.
    EXPECT_EQ(form->uxSignalLabel->text(), "15");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainFormTest, ConnectToAnEmptyModemShowsThePortAndListsNothing) {
    form->uxSerialPortList->setCurrentText("COM12");
    ConnectListing();
    // The number comes from the chosen text: COM12 opens port 12. With no rows to overwrite it,
    // the connection text stays in the status line.
    EXPECT_EQ(port->CommPort(), 12);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(form->uxStatusBar->text(), "Connected to port 12");
}

struct ConnectFailure {
    const char* name;
    bool refuseOpen;
    // Null when the open itself is refused and no command's answer needs replacing.
    const char* failingCommand;
    const char* warning;
};

class ConnectFailureTest : public MainFormTest,
                           public ::testing::WithParamInterface<ConnectFailure> {};

TEST_P(ConnectFailureTest, WarnsAndStaysDisconnected) {
    const ConnectFailure& c = GetParam();
    port->refuseOpen = c.refuseOpen;
    // A null pointer cannot be made into a key for the answers, so the case without a command must
    // skip this.
    if (c.failingCommand)
        port->answers[c.failingCommand] = "\r\nERROR\r\n";
    // A port other than the preselected COM1 shows that the number in the warning follows the
    // selection.
    form->uxSerialPortList->setCurrentText("COM3");
    ConnectListing();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.warning);
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(boxes.boxes[0].title, "Telvara Demo Application");
    ExpectConnectionControls(*form, false);
    EXPECT_FALSE(form->CheckMessagesTimer.isActive());
    // Both failures come before the listing in the connect sequence, so it must never be
    // requested.
    EXPECT_EQ(port->Count("AT+CMGL=4"), 0);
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
    // The reading must be empty and not 0, since 0 is a valid signal value.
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
    // The text left by the listing shows that a refused close writes nothing to the status line.
    EXPECT_EQ(form->uxStatusBar->text(), "Updating Index 2...");
    EXPECT_EQ(Rows(), 2);
    // The port is still open, so the button has to stay usable for another try, even though
    // polling has already stopped.
    EXPECT_TRUE(form->uxDisconnectButton->isEnabled());
    EXPECT_FALSE(form->CheckMessagesTimer.isActive());
    EXPECT_EQ(form->uxSignalLabel->text(), "");
}

TEST_F(MainFormTest, ExitWhileDisconnectedUnloadsWithoutDisconnecting) {
    // The window is shown first; otherwise the check that it is hidden would pass without the exit
    // doing anything.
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
    // Unloading clears MM, so the port's state cannot be asked through the form any more; the
    // emptied list is the evidence of the disconnect.
    EXPECT_EQ(form->MM, nullptr);
}

}  // namespace
