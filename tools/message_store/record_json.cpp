/*
 * Turns the store's records into JSON objects, built from the given record alone, with no read of
 * the store. Strings go through one of two helpers: one writes an empty string as null, the other
 * keeps it as an empty string.
 */
#include "record_json.h"

#include <QJsonArray>

namespace {

QJsonValue TextOrNull(const std::string& text) {
    return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QJsonObject OutgoingJson(const OutgoingRecord& message) {
    QJsonArray references;
    // A part without a reference keeps its place as null, so the position still tells the part: 4,
    // none, 6 becomes [4, null, 6].
    for (const auto& reference : message.references)
        references.append(reference ? QJsonValue(*reference) : QJsonValue());
    // The modem that took the message goes before the one it was queued for; with both empty,
    // `modem` is null.
    const std::string& modem = message.sentBy.empty() ? message.forModem : message.sentBy;
    return {{"id", static_cast<qint64>(message.id)},
            {"to", Q(message.to)},
            {"text", Q(message.text)},
            {"state", Q(message.state)},
            {"references", references},
            {"modem", TextOrNull(modem)},
            {"error", TextOrNull(message.error)},
            {"parts", message.parts > 0 ? QJsonValue(message.parts) : QJsonValue()},
            {"tries", message.tries},
            {"next_try_at", TextOrNull(message.nextTryAt)},
            {"report", message.report},
            {"queued_at", TextOrNull(message.queuedAt)},
            {"finished_at", TextOrNull(message.finishedAt)}};
}

QJsonObject ReceivedJson(const StoredReceived& row) {
    const ReceivedRecord& message = row.message;
    QJsonObject object{{"id", static_cast<qint64>(row.id)},
                       {"from", Q(message.from)},
                       {"time", TextOrNull(message.time)},
                       {"text", Q(message.text)},
                       {"parts", message.parts},
                       {"modem", Q(message.modem)},
                       {"received_at", TextOrNull(row.receivedAt)}};
    // An empty value here leaves the key out instead of writing null: a whole message has no
    // `missing`.
    if (!message.missing.empty())
        object.insert("missing", Q(message.missing));
    return object;
}

QJsonObject ReportJson(const StoredReport& stored) {
    const ReportRecord& report = stored.report;
    // `message_id` stays in the object as null when the report is tied to no message.
    return {{"id", static_cast<qint64>(stored.id)},
            {"message_id",
             report.outgoing ? QJsonValue(static_cast<qint64>(*report.outgoing)) : QJsonValue()},
            {"modem", Q(report.modem)},
            {"reference", report.reference},
            {"recipient", Q(report.recipient)},
            {"status", Q(report.status)},
            {"tp_status", report.tpStatus},
            {"discharge_time", TextOrNull(report.dischargeTime)},
            {"received_at", TextOrNull(stored.receivedAt)}};
}
