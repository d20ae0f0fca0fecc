#pragma once

#include <QString>
#include <vector>

#include "sms/stored_messages.h"

class QTreeWidget;
class QTreeWidgetItem;

// What one row of the message list shows of a stored item, and the storage indexes behind it.
struct MessageRow {
    std::vector<int> parts;   // each part present, in part order; the first is the row's key
    std::vector<int> copies;  // further copies of parts, deleted with the message
    bool unread = false;
    QString sender;  // formatted for display
    QString sent;    // as text mode writes a time stamp: "07/04/30,14:05:09-20"
    QString text;    // the exact text (8-bit data as its hex digits)
    QString number;  // the sender as read, to answer
};

MessageRow RowOf(const sms::StoredItem& item);

// Outside text as the windows show it: controls, DEL and bidirectional overrides and isolates as
// visible escapes, so that no text can turn a row around or break it.
QString VisibleOf(const QString& text);

// The storage indexes a row stands for: as it was written, or the index in its text alone.
std::vector<int> RowParts(const QTreeWidgetItem& row);
std::vector<int> RowCopies(const QTreeWidgetItem& row);
void SetRowIndexes(QTreeWidgetItem& row, const MessageRow& message);
// The row that holds one of the message's parts; null for none.
QTreeWidgetItem* RowHolding(const QTreeWidget& list, const MessageRow& message);
