#include "message_store.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;

namespace {

QString Later(int seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODateWithMs);
}

const char* kDeliveryColumns =
    "d.id, d.webhook_id, d.event_id, e.type, d.state, d.tries, d.next_try_at, d.last_status, "
    "d.last_error, d.created_at, d.finished_at";

DeliveryRecord DeliveryOf(const QSqlQuery& query) {
    DeliveryRecord row;
    row.id = query.value(0).toLongLong();
    row.webhookId = query.value(1).toLongLong();
    row.eventId = query.value(2).toLongLong();
    row.eventType = S(query.value(3));
    row.state = S(query.value(4));
    row.tries = query.value(5).toInt();
    row.nextTryAt = S(query.value(6));
    if (!query.value(7).isNull())
        row.lastStatus = query.value(7).toInt();
    row.lastError = S(query.value(8));
    row.createdAt = S(query.value(9));
    row.finishedAt = S(query.value(10));
    return row;
}

}  // namespace

std::optional<long long> MessageStore::AddWebhook(const std::string& url,
                                                  const std::string& events,
                                                  const std::string& secret) {
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO webhooks (url, events, secret, after_event, created_at) VALUES "
        "(?, ?, ?, (SELECT COALESCE(MAX(id), 0) FROM events), ?) RETURNING id");
    for (const QVariant& value : {QVariant(Q(url)), QVariant(Q(events)), QVariant(Q(secret)),
                                  QVariant(Now())})
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return Fail("cannot keep the webhook", query), std::nullopt;
    return query.value(0).toLongLong();
}

bool MessageStore::RemoveWebhook(long long id) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return false;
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

std::optional<std::vector<WebhookRecord>> MessageStore::Webhooks() {
    QSqlQuery query(Database());
    if (!query.exec("SELECT id, url, events, secret, created_at FROM webhooks ORDER BY id"))
        return Fail("cannot read the webhooks", query), std::nullopt;
    std::vector<WebhookRecord> rows;
    while (query.next())
        rows.push_back({query.value(0).toLongLong(), S(query.value(1)), S(query.value(2)),
                        S(query.value(3)), S(query.value(4))});
    return rows;
}

std::optional<int> MessageStore::FanOut(int limit) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    // One process at a time looks at a webhook's new events; another passes over it.
    QSqlQuery hooks(Database());
    if (!hooks.exec(QString("SELECT id, events, after_event FROM webhooks ORDER BY id") +
                    (location_.postgres ? " FOR UPDATE SKIP LOCKED" : "")))
        return Fail("cannot read the webhooks", hooks), std::nullopt;
    int made = 0;
    const QString now = Now();
    while (hooks.next()) {
        const long long webhook = hooks.value(0).toLongLong();
        const QStringList types = hooks.value(1).toString().split(',');
        QSqlQuery events(Database());
        events.prepare("SELECT id, type FROM events WHERE id > ? ORDER BY id LIMIT ?");
        events.addBindValue(hooks.value(2).toLongLong());
        events.addBindValue(limit);
        if (!events.exec())
            return Fail("cannot read the events", events), std::nullopt;
        long long last = -1;
        while (events.next()) {
            last = events.value(0).toLongLong();
            if (!types.contains(events.value(1).toString()))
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
            made += insert.numRowsAffected() > 0 ? 1 : 0;
        }
        if (last < 0)
            continue;
        QSqlQuery moved(Database());
        moved.prepare("UPDATE webhooks SET after_event = ? WHERE id = ?");
        moved.addBindValue(last);
        moved.addBindValue(webhook);
        if (!moved.exec())
            return Fail("cannot keep how far the webhook has looked", moved), std::nullopt;
    }
    hooks.finish();
    if (!transaction.Commit())
        return std::nullopt;
    return made;
}

std::optional<std::vector<DeliveryJob>> MessageStore::ClaimDeliveries(const std::string& claimer,
                                                                      int leaseSeconds,
                                                                      int limit) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    QSqlQuery due(Database());
    due.prepare(QString("SELECT ") + kDeliveryColumns +
                ", w.url, w.secret, e.created_at, e.data FROM deliveries d "
                "JOIN webhooks w ON w.id = d.webhook_id JOIN events e ON e.id = d.event_id "
                "WHERE d.state = ? AND d.next_try_at <= ? ORDER BY d.next_try_at, d.id LIMIT ?" +
                (location_.postgres ? " FOR UPDATE OF d SKIP LOCKED" : ""));
    due.addBindValue(kDeliveryPending);
    due.addBindValue(Now());
    due.addBindValue(limit);
    if (!due.exec())
        return Fail("cannot look for deliveries", due), std::nullopt;
    std::vector<DeliveryJob> jobs;
    while (due.next()) {
        DeliveryJob job;
        job.delivery = DeliveryOf(due);
        job.webhook = {job.delivery.webhookId, S(due.value(11)), {}, S(due.value(12)), {}};
        job.eventCreatedAt = S(due.value(13));
        job.eventData = S(due.value(14));
        jobs.push_back(std::move(job));
    }
    due.finish();
    const QString lease = Later(leaseSeconds);
    for (DeliveryJob& job : jobs) {
        QSqlQuery claim(Database());
        claim.prepare(
            "UPDATE deliveries SET claimed_by = ?, tries = tries + 1, next_try_at = ? WHERE id = ?");
        claim.addBindValue(Q(claimer));
        claim.addBindValue(lease);
        claim.addBindValue(job.delivery.id);
        if (!claim.exec())
            return Fail("cannot claim a delivery", claim), std::nullopt;
        ++job.delivery.tries;
    }
    if (!transaction.Commit())
        return std::nullopt;
    return jobs;
}

bool MessageStore::FinishDelivery(long long id, const std::string& state,
                                  const std::string& nextTryAt, std::optional<int> status,
                                  const std::string& error) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE deliveries SET state = ?, next_try_at = ?, last_status = ?, last_error = ?, "
        "claimed_by = NULL, finished_at = ? WHERE id = ?");
    query.addBindValue(Q(state));
    query.addBindValue(nextTryAt.empty() ? Now() : Q(nextTryAt));
    query.addBindValue(status ? QVariant(*status) : QVariant(QMetaType(QMetaType::Int)));
    query.addBindValue(Q(error));
    query.addBindValue(state == kDeliveryPending ? QVariant(QMetaType(QMetaType::QString))
                                                 : QVariant(Now()));
    query.addBindValue(id);
    return query.exec() || Fail("cannot keep the delivery's outcome", query);
}

bool MessageStore::ReleaseClaims(const std::string& claimer) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE deliveries SET claimed_by = NULL, next_try_at = ? WHERE claimed_by = ? AND "
        "state = ?");
    query.addBindValue(Now());
    query.addBindValue(Q(claimer));
    query.addBindValue(kDeliveryPending);
    return query.exec() || Fail("cannot release the deliveries", query);
}

std::optional<std::vector<std::string>> MessageStore::Claimers(const std::string& prefix) {
    QSqlQuery query(Database());
    query.prepare(
        "SELECT DISTINCT claimed_by FROM deliveries WHERE state = ? AND claimed_by IS NOT NULL");
    query.addBindValue(kDeliveryPending);
    if (!query.exec())
        return Fail("cannot read the deliveries", query), std::nullopt;
    std::vector<std::string> claimers;
    while (query.next()) {
        const std::string claimer = S(query.value(0));
        if (claimer.starts_with(prefix))
            claimers.push_back(claimer);
    }
    return claimers;
}

std::optional<std::vector<DeliveryRecord>> MessageStore::Deliveries(long long webhook,
                                                                    int limit) {
    QSqlQuery query(Database());
    query.prepare(QString("SELECT ") + kDeliveryColumns +
                  " FROM deliveries d JOIN events e ON e.id = d.event_id WHERE d.webhook_id = ? "
                  "ORDER BY d.id DESC LIMIT ?");
    query.addBindValue(webhook);
    query.addBindValue(limit);
    if (!query.exec())
        return Fail("cannot read the deliveries", query), std::nullopt;
    std::vector<DeliveryRecord> rows;
    while (query.next()) rows.push_back(DeliveryOf(query));
    return rows;
}
