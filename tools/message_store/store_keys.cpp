/*
 * Keeps the HTTP keys by name, each with the hash the caller passes in. Adding a taken name and
 * removing an unknown one both fail with a text in error_, so callers can treat them like a failed
 * query.
 */
#include "message_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "store_sql.h"

using namespace store_sql;

bool MessageStore::AddKey(const std::string& name, const std::string& hash) {
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO http_keys (name, key_hash, created_at) VALUES (?, ?, ?) "
        "ON CONFLICT (name) DO NOTHING");
    query.addBindValue(Q(name));
    query.addBindValue(Q(hash));
    query.addBindValue(Now());
    if (!query.exec())
        return Fail("cannot keep the key", query);
    // On a taken name the insert does nothing and reports no error; only the row count tells. The
    // old hash stays in place.
    if (query.numRowsAffected() > 0)
        return true;
    error_ = "a key named \"" + name + "\" is there already (telvara http-key remove " + name +
             " first)";
    return false;
}

bool MessageStore::RemoveKey(const std::string& name) {
    QSqlQuery query(Database());
    query.prepare("DELETE FROM http_keys WHERE name = ?");
    query.addBindValue(Q(name));
    if (!query.exec())
        return Fail("cannot remove the key", query);
    // A DELETE that matches nothing succeeds too, so the count decides here as well.
    if (query.numRowsAffected() > 0)
        return true;
    error_ = "no key named \"" + name + "\"";
    return false;
}

std::optional<std::vector<KeyRecord>> MessageStore::Keys() {
    QSqlQuery query(Database());
    if (!query.exec("SELECT name, key_hash, created_at FROM http_keys ORDER BY name"))
        return Fail("cannot read the keys", query), std::nullopt;
    std::vector<KeyRecord> keys;
    while (query.next())
        keys.push_back({S(query.value(0)), S(query.value(1)), S(query.value(2))});
    return keys;
}
