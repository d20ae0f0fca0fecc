/*
 * Reports the gateways from what the store holds, with no exchange with a modem. ShowStatus reads
 * the gateway records, counts the messages of each since local midnight, and hands both to
 * ShowGateway, which writes one line per gateway, either JSON or tab-separated. The state in that
 * line is worked out at the time of asking, from the record's holding flag and how lately the
 * gateway was heard.
 */
#include "cli_json.h"
#include "escaped_field.h"
#include "message_store.h"
#include "store_commands.h"
// (Qt after the driver's headers)
#include <QDateTime>
#include <QJsonObject>

namespace {

// serving: it holds the modem and said so lately; silent: it said it holds it, but long ago
// (killed); stopped: it ended.
std::string StateOf(const GatewayRecord& gateway) {
    // Comes before the age: a gateway that gave up its modem is stopped, however recent its last
    // beat.
    if (!gateway.holding)
        return "stopped";
    return GatewayRuns(gateway, kGatewaySilenceSeconds) ? "serving" : "silent";
}

// Since the local midnight, as the store keeps times.
std::string StartOfToday() {
    // Local midnight turned into UTC: at UTC+2, the start of 10 March is 22:00 on 9 March.
    return QDateTime(QDate::currentDate(), QTime(0, 0))
        .toUTC()
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Null keeps a value not known apart from a real 0.
QJsonValue IntOrNull(const std::optional<int>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonValue TextOrNull(const std::string& text) {
    return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
}

std::string Field(const std::string& text) {
    return text.empty() ? "--" : EscapedField(text);
}

std::string Field(const std::optional<int>& value) {
    return value ? std::to_string(*value) : "--";
}

void ShowGateway(const GatewayRecord& g, const GatewayCounts& day, CliOutput& output) {
    const GatewayModemStatus& s = g.status;
    const std::string model = s.manufacturer + (s.model.empty() ? "" : " " + s.model);
    if (output.json) {
        // SignalJson takes a number, so a missing signal goes in as 99 and its "signal" is then
        // overwritten with null.
        QJsonObject object = SignalJson(s.signal.value_or(99));
        if (!s.signal)
            object["signal"] = QJsonValue();
        // "holding" follows the state, not the stored flag: a silent gateway still has the flag
        // set but gives false here.
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QJsonValue>>{
                 {"modem", TextOrNull(g.modem)},
                 {"host", TextOrNull(g.host)},
                 {"pid", static_cast<qint64>(g.pid)},
                 {"state", QString::fromStdString(StateOf(g))},
                 {"holding", StateOf(g) == "serving"},
                 {"started_at", TextOrNull(g.startedAt)},
                 {"seen_at", TextOrNull(g.seenAt)},
                 {"registration", TextOrNull(s.registration)},
                 {"storage_used", IntOrNull(s.storageUsed)},
                 {"storage_total", IntOrNull(s.storageTotal)},
                 {"manufacturer", TextOrNull(s.manufacturer)},
                 {"model", TextOrNull(s.model)},
                 {"status_at", TextOrNull(g.statusAt)},
                 {"queued", day.queued},
                 {"sent_today", day.sent},
                 {"received_today", day.received},
                 {"last_error", TextOrNull(g.lastError)},
                 {"last_error_at", TextOrNull(g.lastErrorAt)}})
            object[key] = value;
        output.out << JsonLine(object) << std::flush;
        return;
    }
    // A known use without a known size shows as "12/--"; without the use, the size is not shown
    // either.
    const std::string storage =
        s.storageUsed ? Field(s.storageUsed) + "/" + Field(s.storageTotal) : "--";
    output.out << EscapedField(g.modem) << '\t' << StateOf(g) << '\t' << Field(g.seenAt) << '\t'
               << Field(s.signal) << '\t' << Field(s.registration) << '\t' << storage << '\t'
               << day.queued << '\t' << day.sent << '\t' << day.received << '\t' << Field(model)
               << '\t' << Field(g.lastError) << std::endl;
}

}  // namespace

int ShowStatus(const CliRequest&, CliOutput& output, MessageStore& store) {
    const auto gateways = store.Gateways();
    if (!gateways)
        return output.Error(store.Error());
    // Taken once, so that every gateway is counted from the same midnight.
    const std::string today = StartOfToday();
    for (const GatewayRecord& gateway : *gateways) {
        const auto day = store.CountsOf(gateway.modem, today);
        // Lines of the gateways before this one are already written when a count fails.
        if (!day)
            return output.Error(store.Error());
        ShowGateway(gateway, *day, output);
    }
    return kExitDone;
}
