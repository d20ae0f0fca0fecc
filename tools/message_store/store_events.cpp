/*
 * Keeps a log of events, each a type with its data as JSON text, that readers follow by id. A
 * reader takes LastEventId as its starting point, or 0 for the whole log, and then passes the last
 * id it saw to EventsAfter. Writers go through AddEvent, which AddOutgoingEvent calls with the
 * message as its row stands at that moment.
 */
#include "message_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

#include "record_json.h"
#include "store_sql.h"

using namespace store_sql;

bool MessageStore::AddEvent(const char* type, const QJsonObject& data) {
    QSqlQuery insert(Database());
    insert.prepare("INSERT INTO events (type, created_at, data) VALUES (?, ?, ?)");
    insert.addBindValue(QString::fromLatin1(type));
    insert.addBindValue(Now());
    insert.addBindValue(QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
    return insert.exec() || Fail("cannot keep the event", insert);
}

// The event of a message that has come to its end: sent, failed or unknown.
bool MessageStore::AddOutgoingEvent(long long id) {
    const auto rows = SelectOutgoing("WHERE id = ?", id);
    // A failed read is an error, but a message that is not there just has no event to tell.
    if (!rows || rows->empty())
        return rows ? true : false;
    const OutgoingRecord& message = rows->front();
    const char* type = message.state == kSent     ? kEventSent
                       : message.state == kFailed ? kEventFailed
                       : message.state == kUnknown ? kEventUnknown
                                                   : nullptr;
    // A message in another state, such as a queued one, adds nothing and counts as success.
    return !type || AddEvent(type, OutgoingJson(message));
}

std::optional<long long> MessageStore::LastEventId() {
    QSqlQuery query(Database());
    // MAX over an empty table is NULL; COALESCE turns it into 0.
    if (!query.exec("SELECT COALESCE(MAX(id), 0) FROM events") || !query.next())
        return Fail("cannot read the events", query), std::nullopt;
    return query.value(0).toLongLong();
}

// Events come in the order of their ids, after itself left out: with after 40 and limit 2, a log
// holding 40, 41, 43 and 44 gives 41 and 43.
std::optional<std::vector<StoredEvent>> MessageStore::EventsAfter(long long after, int limit) {
    QSqlQuery query(Database());
    query.prepare("SELECT id, type, created_at, data FROM events WHERE id > ? ORDER BY id LIMIT ?");
    query.addBindValue(after);
    query.addBindValue(limit);
    if (!query.exec())
        return Fail("cannot read the events", query), std::nullopt;
    std::vector<StoredEvent> events;
    while (query.next())
        events.push_back({query.value(0).toLongLong(), S(query.value(1)), S(query.value(2)),
                          S(query.value(3))});
    return events;
}
