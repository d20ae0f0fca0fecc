#include "message_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;

namespace {

QString Later(int seconds) {
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODateWithMs);
}

}  // namespace

std::optional<MqttChannelClaim> MessageStore::ClaimMqttChannel(
    const std::string& channel, const std::string& bridge, int seconds,
    const std::function<bool(const std::string& holder)>& gone) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    QSqlQuery add(Database());
    add.prepare(
        "INSERT INTO mqtt_channels (channel, published_through) "
        "SELECT ?, COALESCE(MAX(id), 0) FROM events WHERE TRUE ON CONFLICT (channel) DO NOTHING");
    add.addBindValue(Q(channel));
    if (!add.exec())
        return Fail("cannot add the MQTT channel", add), std::nullopt;
    // Another bridge in the middle of its own claim is passed over, not waited for.
    QSqlQuery row(Database());
    row.prepare(QString("SELECT published_through, claimed_by, claimed_until FROM "
                            "mqtt_channels WHERE channel = ?") +
                (location_.postgres ? " FOR UPDATE SKIP LOCKED" : ""));
    row.addBindValue(Q(channel));
    if (!row.exec())
        return Fail("cannot read the MQTT channel", row), std::nullopt;
    if (!row.next())
        return MqttChannelClaim{};
    const long long through = row.value(0).toLongLong();
    const std::string holder = S(row.value(1));
    const bool free = holder.empty() || holder == bridge ||
                      row.value(2).toString() < Now() || gone(holder);
    if (!free)
        return transaction.Commit() ? std::optional(MqttChannelClaim{false, through}) : std::nullopt;
    QSqlQuery take(Database());
    take.prepare("UPDATE mqtt_channels SET claimed_by = ?, claimed_until = ? WHERE channel = ?");
    take.addBindValue(Q(bridge));
    take.addBindValue(Later(seconds));
    take.addBindValue(Q(channel));
    if (!take.exec())
        return Fail("cannot claim the MQTT channel", take), std::nullopt;
    return transaction.Commit() ? std::optional(MqttChannelClaim{true, through}) : std::nullopt;
}

bool MessageStore::MarkMqttPublished(const std::string& channel, const std::string& bridge,
                                     long long through) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE mqtt_channels SET published_through = CASE WHEN published_through < ? THEN ? "
        "ELSE published_through END WHERE channel = ? AND claimed_by = ?");
    query.addBindValue(through);
    query.addBindValue(through);
    query.addBindValue(Q(channel));
    query.addBindValue(Q(bridge));
    if (!query.exec())
        return Fail("cannot keep what the broker acknowledged", query);
    return query.numRowsAffected() > 0;
}

bool MessageStore::ReleaseMqttChannel(const std::string& channel, const std::string& bridge) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE mqtt_channels SET claimed_by = NULL, claimed_until = NULL WHERE channel = ? AND "
        "claimed_by = ?");
    query.addBindValue(Q(channel));
    query.addBindValue(Q(bridge));
    return query.exec() || Fail("cannot give up the MQTT channel", query);
}

std::optional<std::string> MessageStore::RequestKeyOf(const std::string& scope, long long outgoing) {
    QSqlQuery query(Database());
    query.prepare("SELECT idem_key FROM idempotency WHERE scope = ? AND outgoing_id = ?");
    query.addBindValue(Q(scope));
    query.addBindValue(outgoing);
    if (!query.exec())
        return Fail("cannot read the request of a message", query), std::nullopt;
    return query.next() ? S(query.value(0)) : std::string();
}
