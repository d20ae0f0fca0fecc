// The message list read in PDU mode: a refresh's entries joined into one row per message, new
// parts held until their message is whole (or waited for), late parts joined to their row, and
// the deletion of every stored part of a message.
#include <QCheckBox>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

#include "main_form.h"
#include "message_rows.h"
#include "pdu_mode_exchanges.h"
#include "sms/stored_pdu.h"

namespace {

bool Concatenated(const sms::DeliverMessage& message) {
    const auto& c = message.userData.concatenation;
    return c && c->count > 1;
}

bool Holds(const std::vector<int>& indexes, int index) {
    return std::find(indexes.begin(), indexes.end(), index) != indexes.end();
}

}  // namespace

void MainForm::TakeListedEntries() {
    Telvara::ListedPdu listed;
    // Rows are written once the listing is over, so every entry queued is taken at once.
    while (MM->TakeListedPdu(listed)) {
        ListActivityTime = EventPump::Clock::now();
        if (listed.index < 0)
            continue;  // no index to show it under
        // An entry whose PDU line does not read keeps its index, as one that does not decode.
        listedEntries_.push_back({listed.index, listed.status,
                                  listed.problem.empty() ? std::move(listed.pdu) : std::string()});
    }
}

void MainForm::ShowListedEntries() {
    const sms::StoredMessages stored = sms::ReadStoredMessages(listedEntries_);
    // What is listed is what is stored: parts held for a new message are listed too.
    shownParts_.clear();
    waitingParts_ = sms::PendingParts(PartsWaitTime);
    waitingCopies_.clear();
    for (const auto& entry : listedEntries_) {
        auto pdu = sms::DecodeStoredPdu(entry.pdu);
        if (pdu && std::holds_alternative<sms::DeliverMessage>(*pdu))
            shownParts_.push_back(
                {{entry.index, std::get<sms::DeliverMessage>(std::move(*pdu))}, entry.status == 0});
    }
    listedEntries_.clear();
    // In storage order, an entry that does not read among the others: as a read that failed,
    // the row of its index with nothing read.
    auto unreadable = stored.unreadable;
    std::sort(unreadable.begin(), unreadable.end(),
              [](const auto& a, const auto& b) { return a.index < b.index; });
    auto next = unreadable.begin();
    const auto writeUnreadableBelow = [&](int index) {
        for (; next != unreadable.end() && next->index < index; ++next)
            UpdateMessageListItem(static_cast<std::int16_t>(next->index), false, {}, {}, {});
    };
    for (const auto& item : stored.items) {
        const MessageRow row = RowOf(item);
        writeUnreadableBelow(row.parts.empty()
                                 ? std::numeric_limits<int>::max()
                                 : *std::min_element(row.parts.begin(), row.parts.end()));
        WriteMessageRow(row);
    }
    writeUnreadableBelow(std::numeric_limits<int>::max());
}

void MainForm::WriteMessageRow(const MessageRow& message) {
    const std::int16_t key = static_cast<std::int16_t>(message.parts.front());
    // A message whose first part came late moves its row to that part's index.
    if (QTreeWidgetItem* held = RowHolding(*uxMessageList, message))
        held->setText(0, QString::number(key));
    UpdateMessageListItem(key, message.unread, VisibleOf(message.sender), message.sent,
                          VisibleOf(message.text));
    for (int i = 0; i < uxMessageList->topLevelItemCount(); ++i)
        if (uxMessageList->topLevelItem(i)->text(0).toInt() == key)
            SetRowIndexes(*uxMessageList->topLevelItem(i), message);
}

void MainForm::ShowNewEntry(const sms::StoredPduEntry& entry) {
    auto pdu = sms::DecodeStoredPdu(entry.pdu);
    if (!pdu) {
        // As a read that failed: the row of its index, with nothing read.
        UpdateMessageListItem(static_cast<std::int16_t>(entry.index), false, {}, {}, {});
        return;
    }
    if (auto* message = std::get_if<sms::DeliverMessage>(&*pdu))
        return ShowNewPart({entry.index, std::move(*message)}, entry.status == 0);
    const sms::StoredMessages stored = sms::ReadStoredMessages(std::span(&entry, 1));
    for (const auto& item : stored.items) WriteMessageRow(RowOf(item));
}

void MainForm::ShowNewPart(const sms::StoredDeliver& part, bool unread) {
    // An index read again (a repeated indication) gives way to what it holds now.
    std::erase_if(shownParts_, [&](const ShownPart& p) { return p.stored.index == part.index; });
    if (!Concatenated(part.message)) {
        shownParts_.push_back({part, unread});
        const sms::StoredItem item = sms::ReceivedMessage{sms::JoinMessages(std::span(&part, 1))[0],
                                                          unread};
        const MessageRow row = RowOf(item);
        WriteMessageRow(row);
        if (unread)
            AnswerNewMessage(row);
        return;
    }
    if (ShowLatePart(part, unread))
        return;
    std::erase_if(waitingCopies_, [&](const ShownPart& p) { return p.stored.index == part.index; });
    if (waitingParts_.Add(part, unread, EventPump::Clock::now()) ==
        sms::PendingParts::Added::Held)
        waitingCopies_.push_back({part, unread});
    HandOnWaitingParts();
}

bool MainForm::ShowLatePart(const sms::StoredDeliver& part, bool unread) {
    std::vector<sms::StoredDeliver> parts;
    for (const auto& p : shownParts_) parts.push_back(p.stored);
    parts.push_back(part);
    for (const auto& joined : sms::JoinMessages(parts)) {
        const std::vector<int> indexes = sms::StoredIndexesOf(joined);
        if (!Holds(indexes, part.index) || indexes.size() < 2)
            continue;
        shownParts_.push_back({part, unread});
        const bool anyUnread = std::any_of(shownParts_.begin(), shownParts_.end(), [&](auto& p) {
            return p.unread && Holds(indexes, p.stored.index);
        });
        WriteMessageRow(RowOf(sms::ReceivedMessage{joined, anyUnread}));
        return true;
    }
    return false;
}

void MainForm::HandOnWaitingParts() {
    for (const auto& received : waitingParts_.Take(EventPump::Clock::now())) {
        // Its parts stay known, so that a late one joins this row.
        const std::vector<int> indexes = sms::StoredIndexesOf(received.message);
        for (const auto& p : waitingCopies_)
            if (Holds(indexes, p.stored.index))
                shownParts_.push_back(p);
        std::erase_if(waitingCopies_,
                      [&](const ShownPart& p) { return Holds(indexes, p.stored.index); });
        const MessageRow row = RowOf(received);
        WriteMessageRow(row);
        if (received.unread)
            AnswerNewMessage(row);
    }
}

void MainForm::AnswerNewMessage(const MessageRow& row) {
    if (uxAutoReply->isChecked())
        SendAutoReply(row.number.toStdString(), row.text);
}

bool MainForm::DeleteStoredParts(const QTreeWidgetItem& row) {
    std::vector<int> indexes = RowParts(row);
    const std::vector<int> copies = RowCopies(row);
    indexes.insert(indexes.end(), copies.begin(), copies.end());
    for (const int index : indexes) {
        if (!MM->DeleteMessage(static_cast<std::int16_t>(index)))
            return false;
        ForgetParts({index});
    }
    return true;
}

void MainForm::ForgetParts(const std::vector<int>& indexes) {
    const auto listed = [&](const ShownPart& p) { return Holds(indexes, p.stored.index); };
    std::erase_if(shownParts_, listed);
}
