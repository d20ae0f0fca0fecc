#include "message_store.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

#include "record_json.h"
#include "store_sql.h"

using namespace store_sql;

namespace {

QString MessageKey(const ReceivedRecord& message) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string& modem = message.identity.empty() ? message.modem : message.identity;
    for (const std::string* field : {&modem, &message.from, &message.time,
                                     &message.indexes, &message.missing, &message.text}) {
        hash.addData(QByteArray::fromStdString(*field));
        hash.addData(QByteArrayView("\x1f", 1));
    }
    hash.addData(QByteArray::number(message.parts));
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

Keeping MessageStore::KeepReceived(const ReceivedRecord& message, long long& id, bool& handed) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return Keeping::Failed;
    const QString key = MessageKey(message);
    const QString now = Now();
    QSqlQuery insert(Database());
    insert.prepare(
        "INSERT INTO received (modem, sender, sent_time, text, parts, indexes, missing, "
        "received_at, message_key, part_reference) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (message_key) DO NOTHING");
    for (const QVariant& value :
         {QVariant(Q(message.modem)), QVariant(Q(message.from)), QVariant(Q(message.time)),
          QVariant(Q(message.text)), QVariant(message.parts), QVariant(Q(message.indexes)),
          QVariant(Q(message.missing)), QVariant(now), QVariant(key),
          message.reference ? QVariant(*message.reference) : QVariant(QMetaType(QMetaType::Int))})
        insert.addBindValue(value);
    if (!insert.exec())
        return Fail("cannot keep the message", insert), Keeping::Failed;
    const bool added = insert.numRowsAffected() > 0;
    QSqlQuery found(Database());
    found.prepare("SELECT id, handed FROM received WHERE message_key = ?");
    found.addBindValue(key);
    if (!found.exec() || !found.next())
        return Fail("cannot find the message kept", found), Keeping::Failed;
    id = found.value(0).toLongLong();
    handed = found.value(1).toInt() != 0;
    if (added && !AddEvent(kEventReceived, ReceivedJson({id, message, S(now), false})))
        return Keeping::Failed;
    if (!transaction.Commit())
        return Keeping::Failed;
    return added ? Keeping::New : Keeping::Repeat;
}

bool MessageStore::MarkHanded(long long id) {
    QSqlQuery query(Database());
    query.prepare("UPDATE received SET handed = 1 WHERE id = ?");
    query.addBindValue(id);
    return query.exec() || Fail("cannot mark the message handed on", query);
}

namespace store_sql {

const char* const kReceivedColumns =
    "id, modem, sender, sent_time, text, parts, indexes, missing, received_at, handed, "
    "part_reference";

StoredReceived ReceivedOf(const RowValues& values) {
    StoredReceived row;
    row.id = values.Number(0);
    row.message = {values.Text(1), values.Text(2), values.Text(3),
                   values.Text(4), static_cast<int>(values.Number(5)), values.Text(6),
                   values.Text(7)};
    if (!values.IsNull(10))
        row.message.reference = static_cast<int>(values.Number(10));
    row.receivedAt = values.Text(8);
    row.handed = values.Number(9) != 0;
    return row;
}

}  // namespace store_sql

std::optional<std::vector<StoredReceived>> MessageStore::KeptWithReference(
    const std::string& modem, const std::string& from, int parts, int reference) {
    QSqlQuery query(Database());
    query.prepare(QString("SELECT ") + kReceivedColumns +
                  " FROM received WHERE modem = ? AND sender = ? AND parts = ? AND "
                  "part_reference = ? AND missing = '' ORDER BY id DESC LIMIT 20");
    query.addBindValue(Q(modem));
    query.addBindValue(Q(from));
    query.addBindValue(parts);
    query.addBindValue(reference);
    if (!query.exec())
        return Fail("cannot look for the message of a part", query), std::nullopt;
    std::vector<StoredReceived> rows;
    while (query.next()) rows.push_back(ReceivedOf(query));
    return rows;
}

std::optional<std::vector<StoredReceived>> MessageStore::Received() {
    QSqlQuery query(Database());
    if (!query.exec(QString("SELECT ") + kReceivedColumns + " FROM received ORDER BY id"))
        return Fail("cannot read the messages received", query), std::nullopt;
    std::vector<StoredReceived> rows;
    while (query.next()) rows.push_back(ReceivedOf(query));
    return rows;
}
