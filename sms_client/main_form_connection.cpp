// Connect and Disconnect, and the modem going away and coming back by itself.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "connection_texts.h"
#include "main_form.h"
#include "modem_in_use.h"
#include "port_list_box.h"
#include "signal_meter.h"
#include "warnings.h"

void MainForm::uxConnectButton_Click() {
    if (WaitingForModem())
        return;
    // The user's own Connect takes over from the trying.
    reconnection_->Stop();
    const ChosenPort port = SelectedPort();
    if (!PrepareModem(port, true))
        return;
    connectedPort_ = port;
    ShowConnected(QStringLiteral("Connected to port %1").arg(PortText(port)));
}

// Connect's steps 2 to 4; `warn`: each failure in its box, else the port closed again quietly.
bool MainForm::PrepareModem(const ChosenPort& port, bool warn) {
    const auto fail = [&](const QString& text) {
        if (warn)
            ShowWarning(this, text);
        else
            MM->Disconnect();
        return false;
    };
    if (!MM->Connect(port))
        return fail(QStringLiteral("Error connecting to port %1").arg(PortText(port)));
    if (!MM->SetEcho(false))
        return fail(QStringLiteral("Error disabling Echo"));
    if (!MM->SetNewMessageIndication(1))
        return fail(QStringLiteral("Error setting New Message Indication"));
    return true;
}

// Connect's steps 5 to 7, unless the modem goes away meanwhile.
void MainForm::ShowConnected(const QString& status) {
    uxConnectButton->setEnabled(false);
    uxSerialPortList->setEnabled(false);
    uxStatusBar->setText(status);
    SetConnectedControlsEnabled(false);
    RefreshMessageList();
    if (Closing() || !MM->PortOpen())
        return;
    SetConnectedControlsEnabled(true);
    CheckMessagesTimer.start();
    SignalQualityTimer.start();
    SignalQualityTimer_Tick();
}

void MainForm::uxDisconnectButton_Click() {
    if (WaitingForModem())
        return;
    const QString port = PortText(SelectedPort());
    reconnection_->Stop();
    CheckMessagesTimer.stop();
    SignalQualityTimer.stop();
    uxSignalLabel->clear();
    uxSignalBox->Clear();
    if (!MM->Disconnect())
        return ShowWarning(this, QStringLiteral("Error disconnecting from port %1").arg(port));
    ShowDisconnected(QStringLiteral("Disconnected from port %1").arg(port));
}

// Disconnect's steps 4 and 5.
void MainForm::ShowDisconnected(const QString& status) {
    uxConnectButton->setEnabled(true);
    uxSerialPortList->setEnabled(true);
    SetConnectedControlsEnabled(false);
    uxStatusBar->setText(status);
    for (int row = uxMessageList->topLevelItemCount() - 1; row >= 0; --row)
        delete uxMessageList->takeTopLevelItem(row);
}

// Told by the driver, from its receive event or as a command ends, perhaps nested in a wait:
// the window goes to the state Disconnect leaves it in, and the trying begins.
void MainForm::ModemWentAway() {
    CheckMessagesTimer.stop();
    SignalQualityTimer.stop();
    CheckListMessagesTimer.stop();  // a refresh under way ends
    uxSignalLabel->clear();
    uxSignalBox->Clear();
    ShowDisconnected(kModemWentAway);
    reconnection_->Start();
}

bool MainForm::ReconnectModem() {
    // Nested in another handler's wait the modem cannot be prepared; a later try can.
    if (ModemInUse(*MM) || Closing())
        return false;
    return PrepareModem(connectedPort_, false);
}

void MainForm::ModemBack() {
    uxSerialPortList->Choose(connectedPort_);
    const QString again = ConnectedAgainText(PortText(connectedPort_));
    ShowConnected(again);
    // The refresh wrote its rows' texts over it.
    if (!Closing() && MM->PortOpen())
        uxStatusBar->setText(again);
}

bool MainForm::NotConnected() {
    if (MM->PortOpen())
        return false;
    uxStatusBar->setText(kNotConnected);
    return true;
}
