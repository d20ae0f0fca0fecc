/*
 * Builds the window around one modem connection and keeps its buttons in step with that
 * connection. The constructor makes only the widgets; MainForm_Load must follow, as it creates the
 * modem and the reconnection that the handlers use. A lost port starts repeated tries through
 * ReconnectModem, and ModemBack restores the connected state. Waiting for the modem can let events
 * in, so handlers may run nested inside a transaction and test for work in progress before they
 * touch the port.
 */
#include "picture_main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "connection_texts.h"
#include "image_box.h"
#include "message_box.h"
#include "place_control.h"
#include "qt_event_pump.h"

namespace {

const QRect kStatusBarPlace(120, 7680, 10455, 300);
const QSize kClientArea = TwipsSize(10560, 8025);
const QString kWarningTitle = QStringLiteral("Telvara Demo Application");

}  // namespace

PictureMainForm::PictureMainForm(const QString& caption, const PictureFormPlaces& places,
                                 SerialPortFactory serialPorts,
                                 const PortChoiceSources& portChoices)
    : serialPorts_(std::move(serialPorts)), portChoices_(portChoices) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(caption);
    auto* client = new QWidget(this);
    client->setFixedSize(kClientArea);
    setCentralWidget(client);
    MakeControls(places);
    MakeFileMenu();
    // Fixed single border, no maximize button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Comes after MakeFileMenu, since the height hint of the menu bar depends on its entries;
    // without that height the menu would take its room from the client area.
    setFixedSize(kClientArea.width(), kClientArea.height() + menuBar()->sizeHint().height());
}

void PictureMainForm::MakeControls(const PictureFormPlaces& places) {
    QWidget* client = centralWidget();
    uxSerialPortList = PlaceControl<PortListBox>(client, "uxSerialPortList", places.serialPortList);
    uxConnectButton = PlaceControl<QPushButton>(client, "uxConnectButton", places.connectButton,
                                                QStringLiteral("Connect"));
    uxDisconnectButton = PlaceControl<QPushButton>(
        client, "uxDisconnectButton", places.disconnectButton, QStringLiteral("Disconnect"));
    Image1 = PlaceControl<ImageBox>(client, "Image1", places.image);
    uxStatusBar = PlaceControl<QLabel>(client, "uxStatusBar", kStatusBarPlace);
    connect(uxConnectButton, &QPushButton::clicked, this, &PictureMainForm::uxConnectButton_Click);
    connect(uxDisconnectButton, &QPushButton::clicked, this,
            &PictureMainForm::uxDisconnectButton_Click);
}

void PictureMainForm::MakeFileMenu() {
    uxFileMenuItem = menuBar()->addMenu(QStringLiteral("&File"));
    uxFileMenuItem->setObjectName(QStringLiteral("uxFileMenuItem"));
    uxFileExitMenuItem = uxFileMenuItem->addAction(QStringLiteral("E&xit"));
    uxFileExitMenuItem->setObjectName(QStringLiteral("uxFileExitMenuItem"));
    connect(uxFileExitMenuItem, &QAction::triggered, this,
            &PictureMainForm::uxFileExitMenuItem_Click);
}

void PictureMainForm::MainForm_Load() {
    uxSerialPortList->SetSources(portChoices_);  // COM1 to COM16 and the devices; COM1 selected
    SetConnectionState(false);
    MM = std::make_unique<EarlierTelvara>(serialPorts_(), ProgramEventPump());
    MM->OnPortLost([this] { ModemWentAway(); });
    reconnection_ = std::make_unique<PortReconnection>([this] { return ReconnectModem(); });
    reconnection_->OnBack([this] { ModemBack(); });
}

// Connect and the port list are enabled together, Disconnect only in the opposite state. Exit
// later reads the Disconnect button as the sign of an open connection.
void PictureMainForm::SetConnectionState(std::int16_t connected) {
    uxConnectButton->setEnabled(connected == 0);
    uxSerialPortList->setEnabled(connected == 0);
    uxDisconnectButton->setEnabled(connected != 0);
}

void PictureMainForm::uxConnectButton_Click() {
    if (ModemWorkHeldOff())
        return;
    // The user's own Connect takes over from the trying.
    reconnection_->Stop();
    const ChosenPort port = uxSerialPortList->Chosen();
    // The tries have already been stopped here, so after a failed Connect the user has to press it
    // again.
    if (!MM->Connect(port)) {
        ShowWarning(QStringLiteral("Error connecting to port %1").arg(PortText(port)));
        return;
    }
    // Kept apart from the list's selection, which the user can change once a lost port has enabled
    // the list again; the tries go to this port.
    connectedPort_ = port;
    SetConnectionState(true);
    uxStatusBar->setText(QStringLiteral("Connected to port %1").arg(PortText(port)));
    EchoOff();
}

// The result is not looked at: a modem that refuses ATE0 stays connected.
void PictureMainForm::EchoOff() {
    ModemWork work(*this);
    std::string response;
    MM->SendATCommand("ATE0", response, 0);
}

// Told by the driver, perhaps nested in a wait: the state that Disconnect leaves.
void PictureMainForm::ModemWentAway() {
    SetConnectionState(false);
    uxStatusBar->setText(kModemWentAway);
    reconnection_->Start();
}

// While other modem work holds it off, a try simply counts as failed and leaves the port alone.
bool PictureMainForm::ReconnectModem() {
    if (ModemWorkHeldOff() || !MM->Connect(connectedPort_))
        return false;
    EchoOff();
    // The port can be lost again during the echo command, so Connect's success alone does not
    // settle the try.
    return MM->PortOpen();
}

void PictureMainForm::ModemBack() {
    uxSerialPortList->Choose(connectedPort_);
    SetConnectionState(true);
    uxStatusBar->setText(ConnectedAgainText(PortText(connectedPort_)));
}

void PictureMainForm::uxDisconnectButton_Click() {
    // The list is disabled while connected, so its choice is still the connected port.
    const QString port = PortText(uxSerialPortList->Chosen());
    if (ModemWorkInProgress()) {
        // The port must stay open under the waiting transaction.
        uxStatusBar->setText(
            QStringLiteral("Still waiting for the modem: disconnect again once it has answered"));
        return;
    }
    if (!MM->Disconnect()) {
        ShowWarning(QStringLiteral("Error disconnecting from port %1").arg(port));
        return;
    }
    reconnection_->Stop();
    SetConnectionState(false);
    uxStatusBar->setText(QStringLiteral("Disconnected from port %1").arg(port));
}

void PictureMainForm::uxFileExitMenuItem_Click() {
    if (ModemWorkInProgress()) {
        // The waiting transaction is further up the call stack, so Exit starts over from the top
        // once that has unwound.
        QuitAndRetryWhenUnwound(this, [this] { uxFileExitMenuItem_Click(); });
        return;
    }
    // A disconnect that fails shows its warning, yet the window still closes and closeEvent drops
    // the modem.
    if (uxDisconnectButton->isEnabled())
        uxDisconnectButton_Click();
    close();
}

void PictureMainForm::closeEvent(QCloseEvent* event) {
    if (ModemWorkInProgress()) {
        event->ignore();
        QuitAndRetryWhenUnwound(this, [this] { close(); });
        return;
    }
    // The reconnection goes first, because its callbacks use MM.
    reconnection_.reset();
    MM.reset();
    event->accept();
}

// Without a modem nothing is in progress, so the window can close even before MainForm_Load.
bool PictureMainForm::ModemWorkInProgress() const {
    return workDepth_ > 0 || (MM && MM->Busy());
}

// Stricter than ModemWorkInProgress: it also bars new work when there is no modem or the program
// is quitting. Disconnect and close use the weaker test, since they must still work during a quit.
bool PictureMainForm::ModemWorkHeldOff() const {
    return !MM || ModemWorkInProgress() || ProgramEventPump().Quitting();
}

void PictureMainForm::ShowWarning(const QString& text) {
    ShowMessageBox({this, text, MessageBoxIcon::Warning, kWarningTitle});
}
