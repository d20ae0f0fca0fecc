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
#include "pdu_mode_exchanges.h"
#include "phone_number_format.h"
#include "sms/submit.h"
#include "sms/text_parts.h"
#include "qt_event_pump.h"
#include "reference_setting.h"
#include "send_plan.h"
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
    // PDU mode gives each message exactly as sent, and the parts of a long one to join.
    SetPduMode(*MM, true);
    listedEntries_.clear();
    MM->ListStoredPdus();
    ListActivityTime = EventPump::Clock::now();
    CheckListMessagesTimer.setInterval(kListPollInterval);
    CheckListMessagesTimer.start();
    WaitForListToEnd();
    if (Closing() || !MM->PortOpen())
        return;
    SetPduMode(*MM, false);
    ShowListedEntries();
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
    // Without a final result the last listed entry has no end but the quiet time.
    if (quiet())
        MM->EndListing();
    TakeListedEntries();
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
    std::int16_t index = 0;
    if (!MM->CheckMessages(index))
        return HandOnWaitingParts();
    MM->SetCharacterSet("PCCP437");
    sms::StoredPduEntry entry;
    const bool read = ReadStoredEntry(*MM, index, entry);
    // The modem went away under the read: the refresh after it comes back lists the message.
    if (!MM->PortOpen())
        return;
    if (!read)
        return UpdateMessageListItem(index, false, {}, {}, {});
    // Only a message that was new when it was read is answered: a modem may repeat an
    // indication, anyone may forge one, and each reply costs the user money.
    ShowNewEntry(entry);
}

void MainForm::SendAutoReply(const std::string& number, const QString& text) {
    // An alphanumeric sender (a service's name) cannot be answered.
    if (!IsDialString(number))
        return;
    const QString reply = AutoReplyText(text, LocalNow());
    const Cp437Encoding cp437 = ToCp437(reply);
    if (cp437.bytes && cp437.bytes->size() <= sms::kSingleSeptets) {
        MM->SendMessage(number, *cp437.bytes);
        return;
    }
    const auto plan = PlanSend(number, reply.toStdString(), TakeConcatenationReference);
    if (plan)
        SendSubmitPdus(*MM, plan->parts.pdus);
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
    // Every stored part of the message goes; a part that stays keeps the row.
    if (!DeleteStoredParts(*selected))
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
