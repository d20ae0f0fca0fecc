/*
 * Keeps in a modem's gateways row what its gateway last heard and its last error, and reads the
 * rows back with counts of the modem's messages. The two writers only update, so the row must have
 * been made before, as MessageStore::Beat does. Each sets its own columns and its own time, so a
 * new status does not clear an earlier error. Numbers that are not known go in as NULL and come
 * back as no value, never as 0.
 */
#include "message_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;

namespace {

// The null carries the Int type, so the driver binds it as an integer column's NULL.
QVariant NullWhenNone(const std::optional<int>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

// The null check has to come first, since toInt turns a NULL into 0.
std::optional<int> IntOrNone(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

// Reads by position: the indexes 0 to 17 follow the SELECT in Gateways, and the two must change
// together.
GatewayRecord GatewayOf(const QSqlQuery& query) {
    GatewayRecord gateway;
    gateway.modem = S(query.value(0));
    gateway.host = S(query.value(1));
    gateway.pid = query.value(2).toLongLong();
    gateway.startedAt = S(query.value(3));
    gateway.seenAt = S(query.value(4));
    gateway.holding = query.value(5).toInt() != 0;
    gateway.status.signal = IntOrNone(query.value(6));
    gateway.status.registration = S(query.value(7));
    gateway.status.storageUsed = IntOrNone(query.value(8));
    gateway.status.storageTotal = IntOrNone(query.value(9));
    gateway.status.manufacturer = S(query.value(10));
    gateway.status.model = S(query.value(11));
    gateway.statusAt = S(query.value(12));
    gateway.lastError = S(query.value(13));
    gateway.lastErrorAt = S(query.value(14));
    gateway.imei = S(query.value(15));
    gateway.imsi = S(query.value(16));
    gateway.process = S(query.value(17));
    return gateway;
}

}  // namespace

// Replaces the whole status: a value missing from this one becomes NULL and does not keep what an
// earlier status said.
bool MessageStore::KeepGatewayStatus(const std::string& modem, const GatewayModemStatus& status) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE gateways SET signal = ?, registration = ?, storage_used = ?, storage_total = ?, "
        "manufacturer = ?, model = ?, status_at = ? WHERE modem = ?");
    query.addBindValue(NullWhenNone(status.signal));
    query.addBindValue(NullWhenEmpty(status.registration));
    query.addBindValue(NullWhenNone(status.storageUsed));
    query.addBindValue(NullWhenNone(status.storageTotal));
    query.addBindValue(NullWhenEmpty(status.manufacturer));
    query.addBindValue(NullWhenEmpty(status.model));
    query.addBindValue(Now());
    query.addBindValue(Q(modem));
    return query.exec() || Fail("cannot keep what the gateway heard of its modem", query);
}

bool MessageStore::KeepGatewayError(const std::string& modem, const std::string& error) {
    QSqlQuery query(Database());
    query.prepare("UPDATE gateways SET last_error = ?, last_error_at = ? WHERE modem = ?");
    query.addBindValue(Q(error));
    query.addBindValue(Now());
    query.addBindValue(Q(modem));
    return query.exec() || Fail("cannot keep the gateway's error", query);
}

std::optional<std::vector<GatewayRecord>> MessageStore::Gateways() {
    QSqlQuery query(Database());
    if (!query.exec("SELECT modem, host, pid, started_at, seen_at, holding, signal, "
                    "registration, storage_used, storage_total, manufacturer, model, status_at, "
                    "last_error, last_error_at, imei, imsi, process FROM gateways ORDER BY modem"))
        return Fail("cannot read the gateways", query), std::nullopt;
    std::vector<GatewayRecord> gateways;
    while (query.next()) gateways.push_back(GatewayOf(query));
    return gateways;
}

// A queued message bound to no modem counts for each modem, so the queued counts of several modems
// must not be added up: with two unbound messages and one for modem A, A has 3 and B has 2. Sent
// and received messages count from since on, that moment included, so it should be written in the
// form of the stored times.
std::optional<GatewayCounts> MessageStore::CountsOf(const std::string& modem,
                                                    const std::string& since) {
    // The values stand in the order of each statement's placeholders, and the statements in the
    // order of the GatewayCounts fields filled at the end.
    const std::pair<const char*, QVariantList> counted[] = {
        {"SELECT COUNT(*) FROM outgoing WHERE state = ? AND (for_modem IS NULL OR for_modem = ?)",
         {kQueued, Q(modem)}},
        {"SELECT COUNT(*) FROM outgoing WHERE state = ? AND sent_by = ? AND finished_at >= ?",
         {kSent, Q(modem), Q(since)}},
        {"SELECT COUNT(*) FROM received WHERE modem = ? AND received_at >= ?",
         {Q(modem), Q(since)}}};
    int values[3] = {};
    for (std::size_t i = 0; i < std::size(counted); ++i) {
        QSqlQuery query(Database());
        query.prepare(counted[i].first);
        for (const QVariant& value : counted[i].second)
            query.addBindValue(value);
        // COUNT gives a row even when nothing matches, so having no row is a failure like any
        // other.
        if (!query.exec() || !query.next())
            return Fail("cannot count the gateway's messages", query), std::nullopt;
        values[i] = query.value(0).toInt();
    }
    return GatewayCounts{values[0], values[1], values[2]};
}
