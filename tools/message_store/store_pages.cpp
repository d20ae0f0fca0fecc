#include "message_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "store_sql.h"
#include "store_sqlite_rows.h"

using namespace store_sql;

namespace store_sql {

const char* const kReportColumns =
    "id, modem, reference, recipient, status, tp_status, discharge_time, outgoing_id, received_at";

StoredReport ReportOf(const QSqlQuery& query) {
    StoredReport row;
    row.id = query.value(0).toLongLong();
    ReportRecord& report = row.report;
    report.modem = S(query.value(1));
    report.reference = query.value(2).toInt();
    report.recipient = S(query.value(3));
    report.status = S(query.value(4));
    report.tpStatus = query.value(5).toInt();
    report.dischargeTime = S(query.value(6));
    if (!query.value(7).isNull())
        report.outgoing = query.value(7).toLongLong();
    row.receivedAt = S(query.value(8));
    return row;
}

}  // namespace store_sql

namespace {

// Runs `query` with its values bound, and reads each row with `read`.
template <typename Row, typename Read>
std::optional<std::vector<Row>> Rows(QSqlQuery& query, const std::vector<QVariant>& values,
                                     Read read) {
    // Each row is read once, in order: Qt need not keep the rows read.
    query.setForwardOnly(true);
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec())
        return std::nullopt;
    std::vector<Row> rows;
    while (query.next()) rows.push_back(read(query));
    return rows;
}

// The same rows read from SQLite itself, when it can (see store_sqlite_rows.h); none, and
// `tried` false, when the caller must read through Qt.
template <typename Row, typename Read>
std::optional<std::vector<Row>> SqliteRowsOf(const QSqlDatabase& database, const QString& sql,
                                            const std::vector<long long>& values, Read read,
                                            bool& tried, std::string& error) {
    const auto rows = SqliteRows::Prepare(database, sql.toStdString(), values, error);
    tried = rows != nullptr;
    if (!rows)
        return std::nullopt;
    std::vector<Row> read_rows;
    while (rows->Next()) read_rows.push_back(read(*rows));
    if (!rows->Error().empty())
        return error = rows->Error(), std::nullopt;
    return read_rows;
}

}  // namespace

std::optional<std::vector<OutgoingRecord>> MessageStore::OutboxPage(const std::string& state,
                                                                    long long after, int limit) {
    const QString sql = QString("SELECT ") + kOutgoingColumns + " FROM outgoing WHERE id > ?" +
                        (state.empty() ? "" : " AND state = ?") + " ORDER BY id LIMIT ?";
    if (!location_.postgres && state.empty()) {
        bool tried = false;
        std::string error;
        auto rows = SqliteRowsOf<OutgoingRecord>(
            Database(), sql, {after, limit},
            [](const store_sql::RowValues& row) { return OutgoingOf(row); }, tried, error);
        if (tried) {
            if (!rows)
                error_ = "cannot read the messages to send: " + error;
            return rows;
        }
    }
    QSqlQuery query(Database());
    query.prepare(sql);
    std::vector<QVariant> values{after};
    if (!state.empty())
        values.push_back(Q(state));
    values.push_back(limit);
    auto rows = Rows<OutgoingRecord>(query, values,
                                     [](const QSqlQuery& row) { return OutgoingOf(row); });
    if (!rows)
        Fail("cannot read the messages to send", query);
    return rows;
}

std::optional<std::vector<StoredReceived>> MessageStore::ReceivedAfter(long long after,
                                                                       int limit) {
    const QString sql =
        QString("SELECT ") + kReceivedColumns + " FROM received WHERE id > ? ORDER BY id LIMIT ?";
    if (!location_.postgres) {
        bool tried = false;
        std::string error;
        auto rows = SqliteRowsOf<StoredReceived>(
            Database(), sql, {after, limit},
            [](const store_sql::RowValues& row) { return ReceivedOf(row); }, tried, error);
        if (tried) {
            if (!rows)
                error_ = "cannot read the messages received: " + error;
            return rows;
        }
    }
    QSqlQuery query(Database());
    query.prepare(sql);
    auto rows = Rows<StoredReceived>(query, {after, limit},
                                     [](const QSqlQuery& row) { return ReceivedOf(row); });
    if (!rows)
        Fail("cannot read the messages received", query);
    return rows;
}

std::optional<std::vector<StoredReport>> MessageStore::ReportsAfter(long long after, int limit) {
    QSqlQuery query(Database());
    query.prepare(QString("SELECT ") + kReportColumns +
                  " FROM reports WHERE id > ? ORDER BY id LIMIT ?");
    auto rows = Rows<StoredReport>(query, {after, limit}, ReportOf);
    if (!rows)
        Fail("cannot read the reports", query);
    return rows;
}

std::optional<std::vector<StoredReport>> MessageStore::ReportsOf(long long outgoing) {
    QSqlQuery query(Database());
    query.prepare(QString("SELECT ") + kReportColumns +
                  " FROM reports WHERE outgoing_id = ? ORDER BY id");
    auto rows = Rows<StoredReport>(query, {outgoing}, ReportOf);
    if (!rows)
        Fail("cannot read the reports", query);
    return rows;
}

std::optional<std::vector<StoredReport>> MessageStore::ReportsOfRange(long long first,
                                                                     long long last) {
    QSqlQuery query(Database());
    query.prepare(QString("SELECT ") + kReportColumns +
                  " FROM reports WHERE outgoing_id BETWEEN ? AND ? ORDER BY outgoing_id, id");
    auto rows = Rows<StoredReport>(query, {first, last}, ReportOf);
    if (!rows)
        Fail("cannot read the reports", query);
    return rows;
}

bool MessageStore::Cancel(long long id) {
    error_.clear();
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE outgoing SET state = ?, error = '', finished_at = ? WHERE id = ? AND state = ?");
    for (const QVariant& value : {QVariant(kCancelled), QVariant(Now()), QVariant(id),
                                  QVariant(kQueued)})
        query.addBindValue(value);
    if (!query.exec())
        return Fail("cannot take the message back", query);
    if (query.numRowsAffected() > 0)
        return true;
    const auto message = Outgoing(id);
    error_ = message ? "the message " + std::to_string(id) + " is " + message->state +
                           ": only a queued message is taken back"
                     : "no message " + std::to_string(id);
    return false;
}

std::optional<StoreCounts> MessageStore::Counts() {
    StoreCounts counts;
    QSqlQuery query(Database());
    if (!query.exec("SELECT COUNT(*) FROM received") || !query.next())
        return Fail("cannot count the messages", query), std::nullopt;
    counts.received = query.value(0).toLongLong();
    if (!query.exec("SELECT state, COUNT(*) FROM outgoing GROUP BY state ORDER BY state"))
        return Fail("cannot count the messages", query), std::nullopt;
    while (query.next())
        counts.outgoingByState.emplace_back(S(query.value(0)), query.value(1).toLongLong());
    if (!query.exec("SELECT state, COUNT(*) FROM deliveries WHERE state IN ('pending', 'failed') "
                    "GROUP BY state"))
        return Fail("cannot count the deliveries", query), std::nullopt;
    while (query.next())
        (query.value(0).toString() == kDeliveryPending ? counts.deliveriesPending
                                                       : counts.deliveriesFailed) =
            query.value(1).toLongLong();
    return counts;
}
