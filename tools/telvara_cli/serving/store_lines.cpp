/*
 * Prints stored rows, either as JSON or as fields between tabs. For JSON a listing first tries the
 * quick plain writer and falls back to a Qt object when a text needs more than that writer knows.
 * In the tab form texts are escaped and an empty optional field becomes "--", so that the columns
 * keep their places. Lines of a running serve are tagged and flushed one by one, while listings
 * leave the flush to their caller.
 */
#include "store_lines.h"

#include "cli_json.h"
#include "escaped_field.h"
#include "plain_json.h"
// (Qt after the driver's headers)
#include <QDateTime>

#include "record_json.h"

namespace {

std::string ReferenceField(const OutgoingRecord& message) {
    std::string field;
    // A part without a reference holds its place with "-": 12, none and 14 give "12,-,14".
    for (const auto& reference : message.references)
        field += (field.empty() ? "" : ",") + (reference ? std::to_string(*reference) : "-");
    return field.empty() ? "--" : field;
}

// The modem that sent it, or else the one it is queued for. The result refers into the message, so
// it must not outlive it.
const std::string& ModemOf(const OutgoingRecord& message) {
    return message.sentBy.empty() ? message.forModem : message.sentBy;
}

// "queued (try 2 at 10:42:05)" for a message that waits for its next try.
std::string StateField(const OutgoingRecord& message) {
    if (message.state != kQueued || message.nextTryAt.empty())
        return message.state;
    // `tries` counts those already made: after 1 the next is shown as try 2.
    return message.state + " (try " + std::to_string(message.tries + 1) + " at " +
           ShownTryTime(message.nextTryAt) + ")";
}

std::string OrNone(const std::string& text) {
    return text.empty() ? "--" : EscapedField(text);
}

}  // namespace

std::string OutgoingName(const OutgoingRecord& message) {
    return "outgoing " + std::to_string(message.id);
}

std::string ShownTryTime(const std::string& utc) {
    const QDateTime time = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODateWithMs);
    // A text that is no ISO time is shown as it stands rather than lost.
    if (!time.isValid())
        return utc;
    const QDateTime local = time.toLocalTime();
    // Today is judged in local time, after the conversion, since the UTC date can differ around
    // midnight.
    return local.toString(local.date() == QDate::currentDate() ? "HH:mm:ss" : "yyyy-MM-dd HH:mm:ss")
        .toStdString();
}

void ShowOutgoing(const OutgoingRecord& message, CliOutput& output, bool tagged,
                  const OutgoingNotes& notes) {
    if (output.json && !tagged) {
        // None means that a text is outside printable ASCII, and the Qt way below writes the line
        // instead.
        if (const auto line = PlainOutgoingLine(message, notes))
            return void(output.out << *line);
    }
    if (output.json) {
        QJsonObject object = OutgoingJson(message);
        if (tagged)
            object.insert("type", "outgoing");
        // A default QJsonValue is null, so the key is there even without a note, as in the plain
        // writer.
        object.insert("delivery", notes.delivery.empty()
                                      ? QJsonValue()
                                      : QJsonValue(QString::fromStdString(notes.delivery)));
        object.insert("waiting", notes.waiting.empty()
                                     ? QJsonValue()
                                     : QJsonValue(QString::fromStdString(notes.waiting)));
        output.out << JsonLine(object);
        if (tagged)
            output.out << std::flush;  // serve's lines go out as they happen
        return;
    }
    const std::string& modem = ModemOf(message);
    const std::string state =
        StateField(message) + (notes.delivery.empty() ? "" : ", " + notes.delivery);
    // The waiting note takes the place of the error, so both share one column.
    const std::string& error = notes.waiting.empty() ? message.error : notes.waiting;
    // A listing has nine columns; a tagged line has the word "outgoing" and the first seven of
    // them. Scripts that split at tabs depend on this order.
    output.out << (tagged ? "outgoing\t" : "") << message.id << '\t' << state << '\t'
               << EscapedField(message.to) << '\t' << ReferenceField(message) << '\t'
               << OrNone(modem) << '\t' << EscapedField(message.text) << '\t' << OrNone(error);
    // serve's lines as they were; the store's lists with their times
    if (!tagged)
        output.out << '\t' << OrNone(message.queuedAt) << '\t' << OrNone(message.finishedAt);
    output.out << '\n';
    if (tagged)
        output.out << std::flush;
}

void ShowReceived(const StoredReceived& row, CliOutput& output) {
    const ReceivedRecord& message = row.message;
    if (output.json) {
        const auto line = PlainReceivedLine(row);
        // A sender or text with a letter such as "é" takes the Qt way.
        output.out << (line ? *line : JsonLine(ReceivedJson(row)));
        return;
    }
    output.out << row.id << '\t' << EscapedField(message.from) << '\t'
               << (message.time.empty() ? "--" : EscapedField(message.time)) << '\t'
               << message.parts << '\t' << EscapedField(message.modem) << '\t'
               << EscapedField(message.text) << '\t' << OrNone(row.receivedAt) << '\n';
}

void ShowStoredReport(const StoredReport& row, CliOutput& output) {
    if (output.json) {
        output.out << JsonLine(ReportJson(row));
        return;
    }
    const ReportRecord& report = row.report;
    // A report that belongs to no known outgoing message shows "--" for its ID.
    output.out << row.id << '\t' << (report.outgoing ? std::to_string(*report.outgoing) : "--")
               << '\t' << EscapedField(report.modem) << '\t' << report.reference << '\t'
               << EscapedField(report.recipient) << '\t' << report.status << '\t'
               << report.tpStatus << '\t' << OrNone(report.dischargeTime) << '\t'
               << OrNone(row.receivedAt) << '\n';
}
