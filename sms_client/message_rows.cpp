/*
 * Turns a decoded stored item into the fields of one list row, and ties list rows to storage
 * indexes. RowOf picks the builder by the item's kind. SetRowIndexes then keeps the part and copy
 * indexes as item data on column 0, where RowParts, RowCopies and RowHolding read them back. The
 * builders leave text exact; escaping it for display is a separate step, VisibleOf, left to the
 * caller.
 */
#include "message_rows.h"

#include <QTreeWidget>
#include <algorithm>

#include "phone_number_format.h"
#include "sms/visible_text.h"

namespace {

constexpr int kPartsRole = Qt::UserRole;
constexpr int kCopiesRole = Qt::UserRole + 1;

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A time that is not valid gives an empty text, so the row shows no time at all.
QString Stamp(const sms::Timestamp& time) {
    return time.valid ? Utf8(time.ModemText()) : QString();
}

// The sender goes in twice: with dashes for display, and as read in number, which an automatic
// reply is sent to.
MessageRow RowOfReceived(const sms::ReceivedMessage& received) {
    const sms::JoinedMessage& m = received.message;
    return {m.indexes,          m.duplicateIndexes,     received.unread,
            FormatPhoneNumber(Utf8(m.sender.text)), Stamp(m.time), Utf8(m.text),
            Utf8(m.sender.text)};
}

// A report has no text of its own, so one is composed; number stays empty because there is nobody
// to answer.
MessageRow RowOfReport(const sms::StoredReport& stored) {
    const sms::StatusReport& r = stored.report;
    const QString text = QStringLiteral("Status report: %1 (reference %2)")
                             .arg(Utf8(std::string(r.Reason())))
                             .arg(r.messageReference);
    return {{stored.index}, {}, stored.status == 0, FormatPhoneNumber(Utf8(r.recipient.text)),
            Stamp(r.dischargeTime), text, {}};
}

// The sender field holds the destination here, and the row is never unread and has no time.
MessageRow RowOfOutgoing(const sms::StoredOutgoing& stored) {
    const sms::SubmitMessage& m = stored.message;
    return {{stored.index}, {}, false, FormatPhoneNumber(Utf8(m.destination.text)), {},
            Utf8(m.userData.text), {}};
}

std::vector<int> IntsOf(const QVariant& value) {
    std::vector<int> ints;
    for (const QVariant& v : value.toList()) ints.push_back(v.toInt());
    return ints;
}

QVariantList ListOf(const std::vector<int>& ints) {
    QVariantList list;
    for (const int i : ints) list << i;
    return list;
}

}  // namespace

QString VisibleOf(const QString& text) {
    return Utf8(sms::VisibleText(text.toStdString()));
}

MessageRow RowOf(const sms::StoredItem& item) {
    if (const auto* received = std::get_if<sms::ReceivedMessage>(&item))
        return RowOfReceived(*received);
    if (const auto* report = std::get_if<sms::StoredReport>(&item))
        return RowOfReport(*report);
    return RowOfOutgoing(std::get<sms::StoredOutgoing>(item));
}

// A row that SetRowIndexes never touched has no valid data and stands for the index in its first
// column; its copies come back empty.
std::vector<int> RowParts(const QTreeWidgetItem& row) {
    const QVariant parts = row.data(0, kPartsRole);
    return parts.isValid() ? IntsOf(parts) : std::vector<int>{row.text(0).toInt()};
}

std::vector<int> RowCopies(const QTreeWidgetItem& row) {
    return IntsOf(row.data(0, kCopiesRole));
}

void SetRowIndexes(QTreeWidgetItem& row, const MessageRow& message) {
    row.setData(0, kPartsRole, ListOf(message.parts));
    row.setData(0, kCopiesRole, ListOf(message.copies));
}

// The message's copies are searched for as well, but only against each row's parts: parts 4 and 7
// with copy 9 match a row holding 9. The first such row in list order wins.
QTreeWidgetItem* RowHolding(const QTreeWidget& list, const MessageRow& message) {
    std::vector<int> indexes = message.parts;
    indexes.insert(indexes.end(), message.copies.begin(), message.copies.end());
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list.topLevelItem(i);
        for (const int held : RowParts(*row))
            if (std::find(indexes.begin(), indexes.end(), held) != indexes.end())
                return row;
    }
    return nullptr;
}
