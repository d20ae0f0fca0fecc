#pragma once

#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "chosen_port.h"
#include "event_pump.h"
#include "port_choices.h"
#include "port_list_box.h"
#include "port_reconnection.h"
#include "serial_port_control.h"
#include "serial_port_factory.h"
#include "sms/pending_parts.h"
#include "sms/stored_messages.h"
#include "telvara.h"

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SignalMeter;
struct MessageRow;

// The main window of Telvara Demo Application: picks the port, connects the modem, lists its
// messages and keeps the list current, and opens the Create and View windows.
class MainForm : public QMainWindow {
    Q_OBJECT

public:
    // `portChoices`: where the port list finds the devices it offers after COM1..COM16.
    explicit MainForm(SerialPortFactory serialPortFactory = QtSerialPorts(),
                      const PortChoiceSources& portChoices = {}, QWidget* parent = nullptr);
    ~MainForm() override;

    std::unique_ptr<Telvara> MM;           // released when the window unloads
    std::int32_t ListMessagesTimeout = 0;  // quiet time that ends a refresh, in ms
    EventPump::Clock::time_point ListActivityTime;
    // How long a new long message waits for its missing parts before its row is written.
    std::chrono::milliseconds PartsWaitTime = sms::kPartsWait;
    // Shows the Create and View windows modally; tests replace it so as not to block in exec().
    std::function<void(QDialog&)> ShowModalForm;

    PortListBox* uxSerialPortList = nullptr;
    QPushButton* uxConnectButton = nullptr;
    QPushButton* uxDisconnectButton = nullptr;
    QCheckBox* uxAutoReply = nullptr;
    SignalMeter* uxSignalBox = nullptr;
    QLabel* uxSignalLabel = nullptr;
    QPushButton* uxRefreshButton = nullptr;
    QPushButton* uxViewButton = nullptr;
    QPushButton* uxCreateButton = nullptr;
    QPushButton* uxDeleteButton = nullptr;
    QTreeWidget* uxMessageList = nullptr;
    QLabel* uxStatusBar = nullptr;
    QMenu* uxFileMenuItem = nullptr;
    QAction* uxFileExitMenuItem = nullptr;
    QAction* uxSynchronizeClockMenuItem = nullptr;
    QAction* uxInfoMenuItem = nullptr;
    QTimer CheckMessagesTimer;
    QTimer CheckListMessagesTimer;
    QTimer SignalQualityTimer;

    void SetConnectedControlsEnabled(bool enabled);
    void SetupMessageListColumns();
    void UpdateMessageListItem(std::int16_t index, bool unread, const QString& sender,
                               const QString& timestamp, const QString& message);
    void RefreshMessageList();

public Q_SLOTS:
    void uxFileExitMenuItem_Click();
    void uxConnectButton_Click();
    void uxDisconnectButton_Click();
    void uxRefreshButton_Click();
    void uxDeleteButton_Click();
    void uxCreateButton_Click();
    void uxViewButton_Click();
    void uxInfoMenuItem_Click();
    void uxSynchronizeClockMenuItem_Click();
    void CheckMessagesTimer_Tick();
    void CheckListMessagesTimer_Tick();
    void SignalQualityTimer_Tick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MainForm_Load(SerialPortFactory serialPortFactory, const PortChoiceSources& portChoices);
    void MainForm_Unload();
    void BuildControls();
    void BuildMenu();
    void WireHandlers();
    ChosenPort SelectedPort() const;
    QTreeWidgetItem* SelectedRow() const;
    void WaitForListToEnd();
    void SendAutoReply(const std::string& number, const QString& text);
    // Messages read in PDU mode (stored_messages.cpp).
    void TakeListedEntries();
    void ShowListedEntries();
    void ShowNewEntry(const sms::StoredPduEntry& entry);
    void ShowNewPart(const sms::StoredDeliver& part, bool unread);
    bool ShowLatePart(const sms::StoredDeliver& part, bool unread);
    void HandOnWaitingParts();
    void WriteMessageRow(const MessageRow& row);
    void AnswerNewMessage(const MessageRow& row);
    bool DeleteStoredParts(const QTreeWidgetItem& row);
    void ForgetParts(const std::vector<int>& indexes);
    void OpenModal(QDialog& form);
    bool Closing() const;
    // A click while the modem answers another command gives up, and says so on the status
    // line; the click can be repeated once the modem has answered.
    bool WaitingForModem();
    void ShowWaitingForModem();

    // The modem going away and coming back (main_form_connection.cpp).
    bool PrepareModem(const ChosenPort& port, bool warn);
    void ShowConnected(const QString& status);
    void ShowDisconnected(const QString& status);
    void ModemWentAway();
    bool ReconnectModem();
    void ModemBack();
    // True, and said on the status line, when the port is closed: the modem went away.
    bool NotConnected();

    QDialog* openForm_ = nullptr;
    // What the list shows in PDU mode: the entries of the running refresh, every received part
    // that has a row (to join a late part to its message), and new parts waiting for the rest.
    std::vector<sms::StoredPduEntry> listedEntries_;
    struct ShownPart {
        sms::StoredDeliver stored;
        bool unread = false;
    };
    std::vector<ShownPart> shownParts_;
    sms::PendingParts waitingParts_;
    std::vector<ShownPart> waitingCopies_;  // the parts that waitingParts_ holds
    ChosenPort connectedPort_;
    std::unique_ptr<PortReconnection> reconnection_;
};
