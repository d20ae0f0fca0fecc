/*
 * Keeps the webhooks and turns stored events into deliveries for them. Each webhook carries
 * after_event, the id of the last event looked at for it. FanOut reads the events past that id,
 * lets Takes choose, writes a pending delivery for each one chosen, and moves after_event on in
 * the same transaction. A webhook with a message id is a report URL: it hears of that message
 * alone, narrowed by a mask of the codes that ReportCode gives.
 */
#include "message_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;


namespace {

// Whether the event is told to `webhook`: one of its types, and for a report URL one of its
// message and of its codes.
bool Takes(const QSqlQuery& hook, const QSqlQuery& event) {
    // Types are compared whole, with no trimming, so the stored list must have no spaces around
    // its commas.
    if (!hook.value(1).toString().split(',').contains(event.value(1).toString()))
        return false;
    // The column is NULL for an ordinary webhook, which reads as 0; the type alone decides for it.
    const long long message = hook.value(3).toLongLong();
    if (message == 0)
        return true;
    const QJsonObject data = QJsonDocument::fromJson(event.value(2).toString().toUtf8()).object();
    const std::string type = S(event.value(1));
    // A report's event names its message in message_id, the other events in id. A missing field
    // gives 0, which cannot match, since `message` is not 0 here.
    const long long about =
        (type == kEventDelivered || type == kEventReport ? data["message_id"] : data["id"])
            .toInteger();
    // With mask 3, a delivered report (1) and a failed one (2) pass, while a sent event (8 & 3 =
    // 0) does not.
    return about == message &&
           (hook.value(4).toInt() & ReportCode(type, data["status"].toString().toStdString()));
}

}  // namespace

// One bit for each kind of outcome, so that a mask can hold several. The status counts only for
// kEventReport; a type not listed gives 0, which no mask lets through.
int ReportCode(const std::string& eventType, const std::string& reportStatus) {
    if (eventType == kEventDelivered)
        return 1;
    if (eventType == kEventReport)
        return reportStatus == "failed" ? 2 : 4;
    if (eventType == kEventSent)
        return 8;
    return eventType == kEventFailed || eventType == kEventUnknown ? 16 : 0;
}

std::optional<long long> MessageStore::AddWebhook(const std::string& url,
                                                  const std::string& events,
                                                  const std::string& secret, long long message,
                                                  int reportMask, std::optional<long long> after) {
    // Without `after` the webhook starts behind the newest event: with events up to 40 stored, the
    // first it can be told is 41. With no events it starts at 0. A given `after` can reach back to
    // events already stored.
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO webhooks (url, events, secret, after_event, created_at, message_id, "
        "report_mask) VALUES (?, ?, ?, COALESCE(?, (SELECT COALESCE(MAX(id), 0) FROM events)), "
        "?, ?, ?) RETURNING id");
    // The order is that of the placeholders, not of the parameters. A message of 0 is stored as
    // NULL, the mark by which Webhooks() lists a webhook.
    for (const QVariant& value :
         {QVariant(Q(url)), QVariant(Q(events)), QVariant(Q(secret)),
          after ? QVariant(*after) : QVariant(QMetaType(QMetaType::LongLong)), QVariant(Now()),
          message ? QVariant(message) : QVariant(QMetaType(QMetaType::LongLong)),
          QVariant(reportMask)})
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return Fail("cannot keep the webhook", query), std::nullopt;
    return query.value(0).toLongLong();
}

bool MessageStore::RemoveWebhook(long long id) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return false;
    // Deliveries go first, because they refer to the webhook; done by hand, this does not depend
    // on the database carrying out the cascade.
    QSqlQuery query(Database());
    query.prepare("DELETE FROM deliveries WHERE webhook_id = ?");
    query.addBindValue(id);
    if (!query.exec())
        return Fail("cannot remove the webhook's deliveries", query);
    query.prepare("DELETE FROM webhooks WHERE id = ?");
    query.addBindValue(id);
    if (!query.exec())
        return Fail("cannot remove the webhook", query);
    if (query.numRowsAffected() == 0) {
        error_ = "no webhook " + std::to_string(id);
        return false;
    }
    return transaction.Commit();
}

// Report URLs are left out. No value means the read failed; an empty list means there are none.
std::optional<std::vector<WebhookRecord>> MessageStore::Webhooks() {
    QSqlQuery query(Database());
    if (!query.exec("SELECT id, url, events, secret, created_at FROM webhooks "
                    "WHERE message_id IS NULL ORDER BY id"))
        return Fail("cannot read the webhooks", query), std::nullopt;
    std::vector<WebhookRecord> rows;
    while (query.next())
        rows.push_back({query.value(0).toLongLong(), S(query.value(1)), S(query.value(2)),
                        S(query.value(3)), S(query.value(4))});
    return rows;
}

// Looks at no more than `limit` events for each webhook and returns how many deliveries are new. A
// result of 0 does not mean that all events were looked at: a full batch may hold none that a
// webhook takes.
std::optional<int> MessageStore::FanOut(int limit) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    // One process at a time looks at a webhook's new events; another passes over it.
    QSqlQuery hooks(Database());
    if (!hooks.exec(QString("SELECT id, events, after_event, message_id, report_mask FROM "
                            "webhooks ORDER BY id") +
                    (location_.postgres ? " FOR UPDATE SKIP LOCKED" : "")))
        return Fail("cannot read the webhooks", hooks), std::nullopt;
    int made = 0;
    const QString now = Now();
    while (hooks.next()) {
        const long long webhook = hooks.value(0).toLongLong();
        QSqlQuery events(Database());
        events.prepare("SELECT id, type, data FROM events WHERE id > ? ORDER BY id LIMIT ?");
        events.addBindValue(hooks.value(2).toLongLong());
        events.addBindValue(limit);
        if (!events.exec())
            return Fail("cannot read the events", events), std::nullopt;
        long long last = -1;
        while (events.next()) {
            // Moved before the choice, so that events passed over are not read again. From
            // after_event 40, with events 41 to 45 of which 42 and 44 are taken, two deliveries
            // are made and after_event becomes 45.
            last = events.value(0).toLongLong();
            if (!Takes(hooks, events))
                continue;
            QSqlQuery insert(Database());
            insert.prepare(
                "INSERT INTO deliveries (webhook_id, event_id, state, next_try_at, created_at) "
                "VALUES (?, ?, ?, ?, ?) ON CONFLICT (webhook_id, event_id) DO NOTHING");
            for (const QVariant& value : {QVariant(webhook), QVariant(last),
                                          QVariant(kDeliveryPending), QVariant(now),
                                          QVariant(now)})
                insert.addBindValue(value);
            if (!insert.exec())
                return Fail("cannot keep a delivery", insert), std::nullopt;
            // A delivery that was already there affects no row and is not counted.
            made += insert.numRowsAffected() > 0 ? 1 : 0;
        }
        // No event was read, so the webhook's place stays as it is; writing -1 would send it back
        // to the start.
        if (last < 0)
            continue;
        QSqlQuery moved(Database());
        moved.prepare("UPDATE webhooks SET after_event = ? WHERE id = ?");
        moved.addBindValue(last);
        moved.addBindValue(webhook);
        if (!moved.exec())
            return Fail("cannot keep how far the webhook has looked", moved), std::nullopt;
    }
    // The listing must be closed before the commit, for the reason given in KeepReport.
    hooks.finish();
    if (!transaction.Commit())
        return std::nullopt;
    return made;
}

