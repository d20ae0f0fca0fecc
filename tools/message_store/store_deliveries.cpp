/*
 * Hands webhook deliveries to the processes that send them and keeps how each attempt went. A
 * claim moves a due row's next_try_at to the end of a lease and leaves the row pending, so one
 * whose claimer dies simply falls due again. FinishDelivery then records the outcome by the
 * delivery's id, or ReleaseClaims gives back what a claimer still holds. Claimers and Deliveries
 * only read, for finding who holds claims and for listing a webhook's history.
 */
#include "message_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;

namespace {

QString Later(int seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODateWithMs);
}

// DeliveryOf reads these by position, 0 to 10, and both queries that use them must name the tables
// d and e. A column added here shifts the ones ClaimDeliveries appends, which start at 11.
const char* const kDeliveryColumns =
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
    // A NULL status leaves lastStatus unset, so an attempt that got no status is not taken for
    // status 0.
    if (!query.value(7).isNull())
        row.lastStatus = query.value(7).toInt();
    row.lastError = S(query.value(8));
    row.createdAt = S(query.value(9));
    row.finishedAt = S(query.value(10));
    return row;
}

}  // namespace

// Selects and claims in one transaction, and gives the jobs out only after the commit. With a
// lease of 60 s, a row claimed at 12:00:00 is not due again before 12:01:00. On PostgreSQL, SKIP
// LOCKED lets claimers running at once pass over each other's rows instead of waiting for them,
// and OF d keeps the webhook and event rows unlocked.
std::optional<std::vector<DeliveryJob>> MessageStore::ClaimDeliveries(const std::string& claimer,
                                                                      int leaseSeconds,
                                                                      int limit) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    QSqlQuery due(Database());
    due.prepare(QString("SELECT ") + kDeliveryColumns +
                ", w.url, w.secret, e.created_at, e.data, w.message_id, w.report_mask FROM deliveries d "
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
        job.webhook = {job.delivery.webhookId, S(due.value(11)), {}, S(due.value(12)), {},
                       due.value(15).toLongLong(), due.value(16).toInt()};
        job.eventCreatedAt = S(due.value(13));
        job.eventData = S(due.value(14));
        jobs.push_back(std::move(job));
    }
    // The reading query is ended before the same connection writes to the table it read.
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
        // The job was read before the UPDATE, so its count is raised here too: a first attempt
        // goes out with tries 1, as the row says.
        ++job.delivery.tries;
    }
    if (!transaction.Commit())
        return std::nullopt;
    return jobs;
}

// Passing the pending state plans another try at nextTryAt; another state closes the delivery.
// Either way the claim is dropped.
bool MessageStore::FinishDelivery(long long id, const std::string& state,
                                  const std::string& nextTryAt, std::optional<int> status,
                                  const std::string& error) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE deliveries SET state = ?, next_try_at = ?, last_status = ?, last_error = ?, "
        "claimed_by = NULL, finished_at = ? WHERE id = ?");
    query.addBindValue(Q(state));
    // An empty time means now. For a pending delivery that makes it due at once; for a closed one
    // ClaimDeliveries no longer looks at it.
    query.addBindValue(nextTryAt.empty() ? Now() : Q(nextTryAt));
    query.addBindValue(status ? QVariant(*status) : QVariant(QMetaType(QMetaType::Int)));
    query.addBindValue(Q(error));
    // finished_at stays NULL as long as more tries are to come.
    query.addBindValue(state == kDeliveryPending ? QVariant(QMetaType(QMetaType::QString))
                                                 : QVariant(Now()));
    query.addBindValue(id);
    return query.exec() || Fail("cannot keep the delivery's outcome", query);
}

// Makes the claimer's pending deliveries due now, without waiting for their leases. The tries
// already counted stay counted.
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
        // Compared here and not with LIKE, so % and _ in a prefix stand for themselves. An empty
        // prefix matches every claimer.
        if (claimer.starts_with(prefix))
            claimers.push_back(claimer);
    }
    return claimers;
}

// Newest first, so the limit cuts off the oldest.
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
