// The message list: the full refresh, the new-message poll, auto-reply and delete.
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTreeWidget>

#include "auto_reply.h"
#include "clock.h"
#include "cp437.h"
#include "main_form.h"
#include "modem_in_use.h"
#include "phone_number_format.h"
#include "qt_event_pump.h"
#include "submission_checks.h"

namespace {

constexpr std::chrono::milliseconds kListPollInterval{100};
// The refresh waits in slices so that its pump never sleeps past a long stretch.
constexpr std::chrono::seconds kListWaitSlice{1};

struct Column {
    const char* header;
    int width;  // pixels
};
constexpr Column kColumns[] = {
    {"Index", 50}, {"Status", 60}, {"From", 100}, {"Sent", 120}, {"Message", 250}};

// A message as the driver hands it over.
struct ModemMessage {
    std::int16_t index = 0;
    bool unread = false;
    std::string number;
    std::string timestamp;
    std::string text;
};

}  // namespace

void MainForm::SetupMessageListColumns() {
    uxMessageList->setColumnCount(0);
    QStringList headers;
    for (const Column& column : kColumns) headers << QString::fromLatin1(column.header);
    uxMessageList->setHeaderLabels(headers);
    for (int i = 0; i < uxMessageList->columnCount(); ++i)
        uxMessageList->setColumnWidth(i, kColumns[i].width);
}

void MainForm::UpdateMessageListItem(std::int16_t index, bool unread, const QString& sender,
                                     const QString& timestamp, const QString& message) {
    const QString key = QString::number(index);
    uxStatusBar->setText(QStringLiteral("Updating Index %1...").arg(index));
    QTreeWidgetItem* row = nullptr;
    const int rows = uxMessageList->topLevelItemCount();
    for (int i = 0; i < rows && !row; ++i)
        if (uxMessageList->topLevelItem(i)->text(0).toInt() == index)
            row = uxMessageList->topLevelItem(i);
    if (!row)
        row = new QTreeWidgetItem(uxMessageList, QStringList{key});
    row->setText(1, unread ? QStringLiteral("Unread") : QStringLiteral("Read"));
    row->setText(2, sender);
    row->setText(3, timestamp);
    row->setText(4, message);
}

void MainForm::RefreshMessageList() {
    CheckMessagesTimer.stop();
    SignalQualityTimer.stop();
    MM->SetCharacterSet("PCCP437");
    MM->ListMessages();
    ListActivityTime = EventPump::Clock::now();
    CheckListMessagesTimer.setInterval(kListPollInterval);
    CheckListMessagesTimer.start();
    WaitForListToEnd();
    if (Closing() || !MM->PortOpen())
        return;
    CheckMessagesTimer.start();
    SignalQualityTimer.start();
    SignalQualityTimer_Tick();
}

void MainForm::WaitForListToEnd() {
    QtEventPump& pump = ProgramEventPump();
    const auto listEnded = [this] { return !CheckListMessagesTimer.isActive(); };
    // Ticks and clicks run nested here; closing the window ends the wait (closeEvent).
    while (!listEnded() && !pump.Quitting())
        pump.PumpUntil(listEnded, EventPump::Clock::now() + kListWaitSlice);
    CheckListMessagesTimer.stop();
}

void MainForm::CheckListMessagesTimer_Tick() {
    // A monotonic clock: the quiet time ends across midnight too.
    const auto quietTime = std::chrono::milliseconds(ListMessagesTimeout);
    const auto quiet = [&] { return EventPump::Clock::now() > ListActivityTime + quietTime; };
    // Without a final result the last listed text has no end but the quiet time.
    if (quiet())
        MM->EndListing();
    ModemMessage m;
    if (MM->CheckListMessages(m.index, m.unread, m.number, m.timestamp, m.text)) {
        ListActivityTime = EventPump::Clock::now();
        UpdateMessageListItem(m.index, m.unread, FormatPhoneNumber(FromCp437(m.number)),
                              FromCp437(m.timestamp), FromCp437(m.text));
    }
    if (quiet())
        CheckListMessagesTimer.stop();
}

void MainForm::uxRefreshButton_Click() {
    if (WaitingForModem() || NotConnected())
        return;
    SetConnectedControlsEnabled(false);
    RefreshMessageList();
    if (Closing() || !MM->PortOpen())
        return;
    SetConnectedControlsEnabled(true);
}

void MainForm::CheckMessagesTimer_Tick() {
    // Nested in another wait nothing can be read, nor with the line dropped (the port closed
    // under the window); the indication stays queued for a later tick.
    if (ModemInUse(*MM) || !MM->PortOpen())
        return;
    ModemMessage m;
    if (!MM->CheckMessages(m.index))
        return;
    MM->SetCharacterSet("PCCP437");
    const bool read = MM->ReadMessage(m.index, m.unread, m.number, m.timestamp, m.text);
    // The modem went away under the read: the refresh after it comes back lists the message.
    if (!MM->PortOpen())
        return;
    const QString text = FromCp437(m.text);
    UpdateMessageListItem(m.index, m.unread, FormatPhoneNumber(FromCp437(m.number)),
                          FromCp437(m.timestamp), text);
    // Only a message that was new when it was read is answered: a modem may repeat an
    // indication, anyone may forge one, and each reply costs the user money.
    if (uxAutoReply->isChecked() && read && m.unread)
        SendAutoReply(m.number, text);
}

void MainForm::SendAutoReply(const std::string& number, const QString& text) {
    // An alphanumeric sender (a service's name) cannot be answered.
    if (!IsDialString(number))
        return;
    const Cp437Encoding reply = ToCp437(AutoReplyText(text, LocalNow()));
    if (reply.bytes)
        MM->SendMessage(number, *reply.bytes);
}

QTreeWidgetItem* MainForm::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = uxMessageList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void MainForm::uxDeleteButton_Click() {
    const QTreeWidgetItem* selected = SelectedRow();
    if (!selected || WaitingForModem() || NotConnected())
        return;
    const QString key = selected->text(0);
    if (!MM->DeleteMessage(static_cast<std::int16_t>(key.toInt())))
        return;
    for (int i = 0; i < uxMessageList->topLevelItemCount(); ++i) {
        if (uxMessageList->topLevelItem(i)->text(0) == key) {
            delete uxMessageList->takeTopLevelItem(i);
            // The list would select the next row, and a second press would delete it too.
            uxMessageList->selectionModel()->clear();
            return;
        }
    }
}
