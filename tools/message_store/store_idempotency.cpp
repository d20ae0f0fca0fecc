/*
 * Queues a message at most once for a request that may be repeated. The request's key, the queued
 * message and the answer are written in one transaction, so a key is never committed without the
 * answer that a repeat is given.
 */
#include "message_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;

namespace {

// How long a request's key is kept: a repeat within it is answered as the first time.
constexpr qint64 kKeptSeconds = 24 * 3600;

// A key taken 23 hours ago still answers repeats; one taken 25 hours ago is deleted by the next
// QueueOnce, and its request counts as new.
QString Cutoff() {
    return QDateTime::currentDateTimeUtc().addSecs(-kKeptSeconds).toString(Qt::ISODateWithMs);
}

}  // namespace

Once MessageStore::QueueOnce(const RepeatableRequest& request, const OutgoingRecord& message,
                             const std::function<std::string(long long id)>& answerOf,
                             std::string& answer) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return Once::Failed;
    // Old keys go before the new one is taken, or an expired key would still block its own reuse.
    QSqlQuery expired(Database());
    expired.prepare("DELETE FROM idempotency WHERE created_at < ?");
    expired.addBindValue(Cutoff());
    if (!expired.exec())
        return Fail("cannot forget the old requests", expired), Once::Failed;
    // The key taken first: of two requests with one key at once, the second waits here for
    // the first to commit, and then finds its answer.
    QSqlQuery take(Database());
    take.prepare(
        "INSERT INTO idempotency (scope, idem_key, fingerprint, created_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (scope, idem_key) DO NOTHING");
    for (const QVariant& value : {QVariant(Q(request.scope)), QVariant(Q(request.key)),
                                  QVariant(Q(request.fingerprint)), QVariant(Now())})
        take.addBindValue(value);
    if (!take.exec())
        return Fail("cannot keep the request's key", take), Once::Failed;
    // No row inserted means that this scope already has the key. The same key in another scope is
    // a separate request.
    if (take.numRowsAffected() == 0) {
        QSqlQuery first(Database());
        first.prepare("SELECT fingerprint, answer FROM idempotency WHERE scope = ? AND idem_key = ?");
        first.addBindValue(Q(request.scope));
        first.addBindValue(Q(request.key));
        if (!first.exec() || !first.next())
            return Fail("cannot read the request's first answer", first), Once::Failed;
        // The same key with another fingerprint is a different request, so it gets neither the
        // first answer nor a place in the queue.
        if (first.value(0).toString() != Q(request.fingerprint))
            return Once::Conflict;
        answer = S(first.value(1));
        return Once::Repeat;
    }
    const auto id = InsertQueued(message.to, message.text, message.forModem, message.report,
                                 message.parts);
    if (!id)
        return Once::Failed;
    // Called while the transaction is still open: the id is given, but the message is not yet
    // committed.
    answer = answerOf(*id);
    QSqlQuery keep(Database());
    keep.prepare("UPDATE idempotency SET outgoing_id = ?, answer = ? WHERE scope = ? AND idem_key = ?");
    for (const QVariant& value : {QVariant(*id), QVariant(Q(answer)), QVariant(Q(request.scope)),
                                  QVariant(Q(request.key))})
        keep.addBindValue(value);
    if (!keep.exec())
        return Fail("cannot keep the request's answer", keep), Once::Failed;
    if (!transaction.Commit())
        return Once::Failed;
    // Only after the commit, since a gateway woken earlier could look and not find the message.
    WakeGateways();
    return Once::Done;
}
