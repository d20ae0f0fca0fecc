/*
 * Builds the main window's state on top of its controls, and takes it down again on closing. The
 * controls are laid out and wired before MainForm_Load creates the driver MM and the reconnection
 * that works through it. Handlers can run nested inside a wait of ProgramEventPump, so a close
 * during one first makes the waits unwind and is then tried again, and only that later close frees
 * MM. WaitingForModem turns away a click that comes while the modem is in use.
 */
#include "main_form.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "modem_in_use.h"
#include "port_list_box.h"
#include "qt_event_pump.h"
#include "signal_meter.h"
#include "warnings.h"

namespace {
constexpr std::chrono::milliseconds kPollInterval{100};
constexpr std::chrono::milliseconds kSignalInterval{10'000};
// A refresh ends once more than 2000 ms have passed since ListActivityTime, which
// CheckListMessagesTimer_Tick tests on each of its ticks.
constexpr std::int32_t kListQuietTimeMs = 2000;
}  // namespace

MainForm::MainForm(SerialPortFactory serialPortFactory, const PortChoiceSources& portChoices,
                   QWidget* parent)
    : QMainWindow(parent) {
    // The order matters: WireHandlers connects the widgets and actions that the two builders
    // create, and MainForm_Load enables and disables them.
    BuildControls();
    BuildMenu();
    WireHandlers();
    MainForm_Load(std::move(serialPortFactory), portChoices);
}

MainForm::~MainForm() = default;

void MainForm::MainForm_Load(SerialPortFactory serialPortFactory,
                            const PortChoiceSources& portChoices) {
    uxSerialPortList->SetSources(portChoices);  // COM1 to COM16 and the devices; COM1 selected
    uxConnectButton->setEnabled(true);
    uxSerialPortList->setEnabled(true);
    SetConnectedControlsEnabled(false);
    SetupMessageListColumns();
    MM = std::make_unique<Telvara>(serialPortFactory(), ProgramEventPump());
    MM->OnPortLost([this] { ModemWentAway(); });
    reconnection_ = std::make_unique<PortReconnection>([this] { return ReconnectModem(); });
    reconnection_->OnBack([this] { ModemBack(); });
    CheckMessagesTimer.setInterval(kPollInterval);
    SignalQualityTimer.setInterval(kSignalInterval);
    ListMessagesTimeout = kListQuietTimeMs;
    ShowModalForm = [](QDialog& form) { form.exec(); };
}

void MainForm::MainForm_Unload() {
    CheckMessagesTimer.stop();
    CheckListMessagesTimer.stop();
    SignalQualityTimer.stop();
    // Goes before MM because its callback, ReconnectModem, dereferences MM; the timers stop first
    // because their ticks use it too.
    reconnection_.reset();
    MM.reset();  // closes the port
}

void MainForm::closeEvent(QCloseEvent* event) {
    if (ProgramEventPump().InWait() || openForm_) {
        // Unloading now would free the driver under the waits on the stack. Quitting ends
        // every wait at once; the window closes again once they have unwound.
        QuitAndRetryWhenUnwound(this, [this] { close(); });
        if (openForm_)
            openForm_->reject();
        event->ignore();
        return;
    }
    MainForm_Unload();
    event->accept();
}

void MainForm::SetConnectedControlsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             uxDisconnectButton, uxRefreshButton, uxViewButton, uxCreateButton, uxDeleteButton})
        control->setEnabled(enabled);
    uxSynchronizeClockMenuItem->setEnabled(enabled);
    uxInfoMenuItem->setEnabled(enabled);
}

ChosenPort MainForm::SelectedPort() const {
    return uxSerialPortList->Chosen();
}

bool MainForm::Closing() const {
    return ProgramEventPump().Quitting();
}

bool MainForm::WaitingForModem() {
    if (!ModemInUse(*MM))
        return false;
    ShowWaitingForModem();
    return true;
}

void MainForm::ShowWaitingForModem() {
    uxStatusBar->setText(kWaitingForModem);
}

// An enabled Disconnect button stands for a connected window. close() follows even when
// disconnecting failed, and MainForm_Unload then releases the driver.
void MainForm::uxFileExitMenuItem_Click() {
    // Inside a wait the close unwinds it first (closeEvent); unloading frees the port.
    if (!ProgramEventPump().InWait() && uxDisconnectButton->isEnabled())
        uxDisconnectButton_Click();
    close();
}
