#include "message_store.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;

namespace {

QString ReferenceList(const std::vector<std::optional<int>>& references) {
    QStringList list;
    for (const auto& reference : references)
        list << (reference ? QString::number(*reference) : QString("-"));
    // never null: the column is NOT NULL, and a null QString binds as NULL
    return list.isEmpty() ? QString("") : list.join(',');
}

std::vector<std::optional<int>> ReferencesOf(const QString& list) {
    std::vector<std::optional<int>> references;
    if (list.isEmpty())
        return references;
    for (const QString& item : list.split(',')) {
        bool ok = false;
        const int reference = item.toInt(&ok);
        references.push_back(ok ? std::optional<int>(reference) : std::nullopt);
    }
    return references;
}

}  // namespace

namespace store_sql {

const char* const kOutgoingColumns =
    "id, recipient, text, state, for_modem, sent_by, part_references, tries, error, report, "
    "queued_at, finished_at, next_try_at, parts, concatenation_reference";

OutgoingRecord OutgoingOf(const RowValues& row) {
    OutgoingRecord record;
    record.id = row.Number(0);
    record.to = row.Text(1);
    record.text = row.Text(2);
    record.state = row.Text(3);
    record.forModem = row.Text(4);
    record.sentBy = row.Text(5);
    record.references = ReferencesOf(QString::fromStdString(row.Text(6)));
    record.tries = static_cast<int>(row.Number(7));
    record.error = row.Text(8);
    record.report = row.Number(9) != 0;
    record.queuedAt = row.Text(10);
    record.finishedAt = row.Text(11);
    record.nextTryAt = row.Text(12);
    record.parts = static_cast<int>(row.Number(13));
    if (!row.IsNull(14))
        record.concatenation = static_cast<int>(row.Number(14));
    return record;
}

}  // namespace store_sql

std::optional<long long> MessageStore::Queue(const std::string& to, const std::string& text,
                                             const std::string& forModem, bool report,
                                             int parts) {
    // In a transaction of its own: SQLite hands the id back before the statement's implicit
    // commit, whose failure (a full disk) would go unseen.
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    const auto id = InsertQueued(to, text, forModem, report, parts);
    if (!id || !transaction.Commit())
        return std::nullopt;
    WakeGateways();
    return id;
}

std::optional<long long> MessageStore::InsertQueued(const std::string& to, const std::string& text,
                                                    const std::string& forModem, bool report,
                                                    int parts) {
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO outgoing (recipient, text, state, for_modem, report, queued_at, parts) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id");
    query.addBindValue(Q(to));
    query.addBindValue(Q(text));
    query.addBindValue(kQueued);
    query.addBindValue(NullWhenEmpty(forModem));
    query.addBindValue(report ? 1 : 0);
    query.addBindValue(Now());
    query.addBindValue(parts > 0 ? QVariant(parts) : QVariant(QMetaType(QMetaType::Int)));
    if (!query.exec() || !query.next())
        return Fail("cannot queue the message", query), std::nullopt;
    const long long id = query.value(0).toLongLong();
    // done with, before the transaction's commit
    query.finish();
    return id;
}

namespace {

// A gateway seen this recently holds its path.
constexpr int kPathHeldSeconds = 15;

}  // namespace

std::optional<OutgoingRecord> MessageStore::Claim(const std::string& modem,
                                                  const std::string& identity) {
    error_.clear();
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    auto record = ClaimWithin(modem, identity);
    if (!record || !transaction.Commit())
        return std::nullopt;
    return record;
}

std::optional<OutgoingRecord> MessageStore::FinishAndClaim(const FinishedSend& finished,
                                                           const std::string& modem,
                                                           const std::string& identity,
                                                           bool& kept) {
    error_.clear();
    kept = false;
    Transaction transaction(*this);
    if (!transaction.Began() ||
        !FinishWithin(finished.id, finished.state, finished.error, &finished.references))
        return std::nullopt;
    auto record = ClaimWithin(modem, identity);
    if (!error_.empty() || !transaction.Commit())
        return std::nullopt;
    kept = true;
    return record;
}

std::optional<OutgoingRecord> MessageStore::ClaimWithin(const std::string& modem,
                                                        const std::string& identity) {
    QSqlQuery next(Database());
    // Two gateways on one PostgreSQL never take one message: the row stays locked until the
    // commit, and the other passes over it to the next.
    // The state as it stands in the text, so that the queue's own index can serve the claim.
    next.prepare(QString("SELECT ") + kOutgoingColumns + " FROM outgoing WHERE state = '" +
                 kQueued +
                 "' AND (for_modem IS NULL OR for_modem = ? OR "
                 "for_modem IN (SELECT path FROM modem_paths WHERE identity = ? AND path NOT IN "
                 "(SELECT modem FROM gateways WHERE holding = 1 AND seen_at >= ?))) "
                 "AND (next_try_at IS NULL OR next_try_at <= ?) "
                 // the rest of a long message goes from the modem that sent its first parts
                 "AND (concatenation_reference IS NULL OR sent_by = ?) ORDER BY id LIMIT 1" +
                 (location_.postgres ? " FOR UPDATE SKIP LOCKED" : ""));
    next.addBindValue(Q(modem));
    // an identity that no path names: none
    next.addBindValue(identity.empty() ? QString("\x1f") : Q(identity));
    // a path that another serve holds now is that serve's
    next.addBindValue(
        QDateTime::currentDateTimeUtc().addSecs(-kPathHeldSeconds).toString(Qt::ISODateWithMs));
    next.addBindValue(Now());
    next.addBindValue(Q(modem));
    if (!next.exec())
        return Fail("cannot look for a message to send", next), std::nullopt;
    if (!next.next())
        return std::nullopt;
    OutgoingRecord record = OutgoingOf(next);
    next.finish();
    QSqlQuery mark(Database());
    mark.prepare(
        "UPDATE outgoing SET state = ?, sent_by = ?, tries = tries + 1, claimed_at = ?, "
        "part_references = CASE WHEN concatenation_reference IS NULL THEN '' ELSE "
        "part_references END, next_try_at = NULL WHERE id = ?");
    mark.addBindValue(kSending);
    mark.addBindValue(Q(modem));
    mark.addBindValue(Now());
    mark.addBindValue(record.id);
    if (!mark.exec())
        return Fail("cannot mark the message being sent", mark), std::nullopt;
    record.state = kSending;
    record.sentBy = modem;
    if (!record.concatenation)
        record.references.clear();
    record.nextTryAt.clear();
    ++record.tries;
    return record;
}

bool MessageStore::SetReferences(long long id,
                                 const std::vector<std::optional<int>>& references) {
    QSqlQuery query(Database());
    query.prepare("UPDATE outgoing SET part_references = ? WHERE id = ?");
    query.addBindValue(ReferenceList(references));
    query.addBindValue(id);
    return query.exec() || Fail("cannot keep the references", query);
}

bool MessageStore::Unclaim(long long id) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE outgoing SET state = ?, sent_by = NULL, tries = tries - 1, claimed_at = NULL "
        "WHERE id = ? AND state = ?");
    query.addBindValue(kQueued);
    query.addBindValue(id);
    query.addBindValue(kSending);
    return query.exec() || Fail("cannot queue the message again", query);
}

bool MessageStore::Finish(long long id, const std::string& state, const std::string& error,
                          const std::vector<std::optional<int>>* references) {
    Transaction transaction(*this);
    return transaction.Began() && FinishWithin(id, state, error, references) &&
           transaction.Commit();
}

bool MessageStore::FinishWithin(long long id, const std::string& state, const std::string& error,
                                const std::vector<std::optional<int>>* references) {
    QSqlQuery query(Database());
    query.prepare(QString("UPDATE outgoing SET state = ?, ") +
                  (references ? "part_references = ?, " : "") +
                  "error = ?, finished_at = ? WHERE id = ?");
    query.addBindValue(Q(state));
    if (references)
        query.addBindValue(ReferenceList(*references));
    query.addBindValue(Q(error));
    query.addBindValue(state == kQueued ? QVariant(QMetaType(QMetaType::QString)) : Now());
    query.addBindValue(id);
    if (!query.exec())
        return Fail("cannot keep the state of the message", query);
    return AddOutgoingEvent(id);
}

std::optional<std::string> MessageStore::Postpone(long long id, const std::string& error,
                                                  std::chrono::milliseconds delay) {
    return PostponeWith(id, error, delay, nullptr, 0);
}

std::optional<std::string> MessageStore::PostponeRest(
    long long id, const std::string& error, std::chrono::milliseconds delay,
    const std::vector<std::optional<int>>& references, int concatenation) {
    return PostponeWith(id, error, delay, &references, concatenation);
}

std::optional<std::string> MessageStore::PostponeWith(
    long long id, const std::string& error, std::chrono::milliseconds delay,
    const std::vector<std::optional<int>>* references, int concatenation) {
    const QString next = QDateTime::currentDateTimeUtc()
                             .addMSecs(delay.count())
                             .toString(Qt::ISODateWithMs);
    QSqlQuery query(Database());
    query.prepare(QString("UPDATE outgoing SET state = ?, error = ?, next_try_at = ?, "
                          "finished_at = NULL") +
                  (references ? ", part_references = ?, concatenation_reference = ?" : "") +
                  " WHERE id = ?");
    query.addBindValue(kQueued);
    query.addBindValue(Q(error));
    query.addBindValue(next);
    if (references) {
        query.addBindValue(ReferenceList(*references));
        query.addBindValue(concatenation);
    }
    query.addBindValue(id);
    if (!query.exec())
        return Fail("cannot queue the message for its next try", query), std::nullopt;
    return next.toStdString();
}

std::optional<std::vector<long long>> MessageStore::MarkInterrupted(const std::string& modem) {
    const auto marked = MarkUnknown(
        "sent_by = ?", {modem},
        "the gateway stopped while sending it: it may have gone out (telvara outbox --retry ID "
        "sends it again)");
    if (!marked)
        return std::nullopt;
    std::vector<long long> ids;
    for (const auto& [id, by] : *marked) ids.push_back(id);
    return ids;
}

std::optional<std::vector<std::pair<long long, std::string>>> MessageStore::MarkAbandoned(
    int seconds) {
    const auto gateways = Gateways();
    if (!gateways)
        return std::nullopt;
    // A gateway found gone is named with the row it had when it was judged: one started again
    // meanwhile has written another, and what it sends now is its own.
    std::string gone;
    std::vector<std::string> values;
    for (const GatewayRecord& gateway : *gateways) {
        if (GatewayRuns(gateway, seconds))
            continue;
        gone += std::string(gone.empty() ? "" : " OR ") + "(modem = ? AND seen_at = ?)";
        values.insert(values.end(), {gateway.modem, gateway.seenAt});
    }
    return MarkUnknown(
        "(sent_by IS NULL OR sent_by NOT IN (SELECT modem FROM gateways)" +
            (gone.empty() ? std::string()
                          : " OR sent_by IN (SELECT modem FROM gateways WHERE " + gone + ")") +
            ")",
        values,
        "its gateway ended, or was not seen for " + std::to_string(seconds) +
            " s, while it sent it: it may have gone out (telvara outbox --retry ID sends it "
            "again)");
}

std::optional<std::vector<std::pair<long long, std::string>>> MessageStore::MarkUnknown(
    const std::string& which, const std::vector<std::string>& values, const std::string& why) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    QSqlQuery select(Database());
    select.prepare("SELECT id, sent_by FROM outgoing WHERE state = ? AND " + Q(which) +
                   " ORDER BY id");
    select.addBindValue(kSending);
    for (const auto& value : values) select.addBindValue(Q(value));
    if (!select.exec())
        return Fail("cannot look for interrupted sends", select), std::nullopt;
    std::vector<std::pair<long long, std::string>> marked;
    while (select.next()) marked.emplace_back(select.value(0).toLongLong(), S(select.value(1)));
    for (const auto& [id, by] : marked) {
        QSqlQuery mark(Database());
        mark.prepare("UPDATE outgoing SET state = ?, error = ?, finished_at = ? WHERE id = ?");
        mark.addBindValue(kUnknown);
        mark.addBindValue(Q(why));
        mark.addBindValue(Now());
        mark.addBindValue(id);
        if (!mark.exec())
            return Fail("cannot mark interrupted sends", mark), std::nullopt;
        if (!AddOutgoingEvent(id))
            return std::nullopt;
    }
    if (!transaction.Commit())
        return std::nullopt;
    return marked;
}

bool MessageStore::Withdraw(long long id, const std::string& why) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return false;
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE outgoing SET state = ?, error = ?, finished_at = ? WHERE id = ? AND state = ?");
    query.addBindValue(kFailed);
    query.addBindValue(Q(why));
    query.addBindValue(Now());
    query.addBindValue(id);
    query.addBindValue(kQueued);
    if (!query.exec())
        return Fail("cannot take the message back", query);
    return query.numRowsAffected() > 0 && AddOutgoingEvent(id) && transaction.Commit();
}

bool MessageStore::Retry(long long id) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE outgoing SET state = ?, error = '', finished_at = NULL, next_try_at = NULL, "
        "concatenation_reference = NULL WHERE id = ? AND state IN (?, ?)");
    query.addBindValue(kQueued);
    query.addBindValue(id);
    query.addBindValue(kUnknown);
    query.addBindValue(kFailed);
    if (!query.exec())
        return Fail("cannot queue the message again", query);
    if (query.numRowsAffected() > 0)
        return WakeGateways(), true;
    error_ = "no message " + std::to_string(id) + " in the state unknown or failed";
    return false;
}

std::optional<std::vector<OutgoingRecord>> MessageStore::SelectOutgoing(const std::string& where,
                                                                        long long id) {
    QSqlQuery query(Database());
    query.prepare(QString("SELECT ") + kOutgoingColumns + " FROM outgoing " + Q(where) +
                  " ORDER BY id");
    if (!where.empty())
        query.addBindValue(id);
    if (!query.exec())
        return Fail("cannot read the messages to send", query), std::nullopt;
    std::vector<OutgoingRecord> rows;
    while (query.next()) rows.push_back(OutgoingOf(query));
    return rows;
}

std::optional<OutgoingRecord> MessageStore::Outgoing(long long id) {
    auto rows = SelectOutgoing("WHERE id = ?", id);
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->front();
}

std::optional<std::vector<OutgoingRecord>> MessageStore::Outbox() {
    return SelectOutgoing({}, 0);
}
