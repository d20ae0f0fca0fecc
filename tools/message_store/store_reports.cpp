/*
 * Finds the message that a delivery report belongs to, and keeps the report. SentWithReference
 * looks through a modem's recent sends for the report's reference and recipient, and gives the
 * message with the number of the part. KeepReport writes the report and its event in one
 * transaction, so that neither is kept without the other.
 */
#include "message_store.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

#include "record_json.h"
#include "store_sql.h"

using namespace store_sql;

namespace {

// The last digits of a number: a national and an international form of one number match.
QString Tail(const std::string& number) {
    QString digits;
    for (const char c : number)
        if (c >= '0' && c <= '9')
            digits += QChar(c);
    // Seven digits leave off the prefixes that differ: +49 170 1234567 and 0170 1234567 both give
    // 1234567. A shorter number is compared whole.
    return digits.right(7);
}

}  // namespace

bool MessageStore::KeepReport(const ReportRecord& report) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return false;
    const QString now = Now();
    // The time of receipt is left out, so a report read twice gives the same key. Without the
    // separator, reference 1 with recipient 23 and reference 12 with recipient 3 would both read
    // 123.
    const QString key = Q(report.modem) + "\x1f" + QString::number(report.reference) + "\x1f" +
                        Q(report.recipient) + "\x1f" + Q(report.dischargeTime) + "\x1f" +
                        Q(report.status);
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO reports (outgoing_id, modem, reference, recipient, status, tp_status, "
        "discharge_time, received_at, report_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (report_key) DO NOTHING RETURNING id");
    query.addBindValue(report.outgoing ? QVariant(*report.outgoing)
                                       : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(Q(report.modem));
    query.addBindValue(report.reference);
    query.addBindValue(Q(report.recipient));
    query.addBindValue(Q(report.status));
    query.addBindValue(report.tpStatus);
    query.addBindValue(Q(report.dischargeTime));
    query.addBindValue(now);
    query.addBindValue(QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()));
    if (!query.exec())
        return Fail("cannot keep the report", query);
    // A report kept before (read again after a crash) was told then.
    const bool added = query.next();
    const long long id = added ? query.value(0).toLongLong() : 0;
    query.finish();  // SQLite commits no transaction with a statement still open
    if (added) {
        const StoredReport stored{id, report, S(now)};
        // When this fails, the transaction's destructor takes back the report's row too, so a
        // later call does not find its key and can tell it.
        if (!AddEvent(report.status == "delivered" ? kEventDelivered : kEventReport,
                      ReportJson(stored)))
            return false;
    }
    return transaction.Commit();
}

std::optional<std::pair<OutgoingRecord, int>> MessageStore::SentWithReference(
    const std::string& modem, int reference, const std::string& recipient) {
    QSqlQuery query(Database());
    // The last few hundred sends of this modem: references count to 255 and come round.
    query.prepare(QString("SELECT ") + kOutgoingColumns +
                  " FROM outgoing WHERE sent_by = ? AND part_references <> '' ORDER BY id DESC "
                  "LIMIT 500");
    query.addBindValue(Q(modem));
    if (!query.exec())
        return Fail("cannot look for the message of a report", query), std::nullopt;
    const QString tail = Tail(recipient);
    while (query.next()) {
        OutgoingRecord record = OutgoingOf(query);
        if (Tail(record.to) != tail)
            continue;
        // Rows come newest first, so the latest send wins when a reference has come round. Parts
        // count from 1: with references 41, 42 and 43, a report for 42 gives part 2.
        for (std::size_t i = 0; i < record.references.size(); ++i)
            if (record.references[i] == reference)
                return std::make_pair(record, static_cast<int>(i + 1));
    }
    return std::nullopt;
}
