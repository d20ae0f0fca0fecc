#include "store_schema.h"

#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The steps to version 1. %ID% is the key column of each driver.
const std::vector<const char*> kVersion1{
    "CREATE TABLE received ("
    " id %ID%,"
    " modem TEXT NOT NULL,"
    " sender TEXT NOT NULL,"
    " sent_time TEXT NOT NULL,"
    " text TEXT NOT NULL,"
    " parts INTEGER NOT NULL,"
    " indexes TEXT NOT NULL,"
    " missing TEXT NOT NULL,"
    " received_at TEXT NOT NULL,"
    " handed INTEGER NOT NULL DEFAULT 0,"
    " message_key TEXT NOT NULL UNIQUE)",
    "CREATE TABLE outgoing ("
    " id %ID%,"
    " recipient TEXT NOT NULL,"
    " text TEXT NOT NULL,"
    " state TEXT NOT NULL,"
    " for_modem TEXT,"
    " sent_by TEXT,"
    " part_references TEXT NOT NULL DEFAULT '',"
    " tries INTEGER NOT NULL DEFAULT 0,"
    " error TEXT NOT NULL DEFAULT '',"
    " report INTEGER NOT NULL DEFAULT 0,"
    " queued_at TEXT NOT NULL,"
    " claimed_at TEXT,"
    " finished_at TEXT)",
    "CREATE INDEX outgoing_state ON outgoing (state, id)",
    "CREATE TABLE reports ("
    " id %ID%,"
    " outgoing_id BIGINT REFERENCES outgoing (id),"
    " modem TEXT NOT NULL,"
    " reference INTEGER NOT NULL,"
    " recipient TEXT NOT NULL,"
    " status TEXT NOT NULL,"
    " tp_status INTEGER NOT NULL,"
    " discharge_time TEXT NOT NULL,"
    " received_at TEXT NOT NULL,"
    " report_key TEXT NOT NULL UNIQUE)",
    "CREATE TABLE gateways ("
    " modem TEXT PRIMARY KEY,"
    " host TEXT NOT NULL,"
    " pid INTEGER NOT NULL,"
    " started_at TEXT NOT NULL,"
    " seen_at TEXT NOT NULL)",
};

// Version 2: what each gateway last said of its modem (its radio, storage, identity and last
// error), whether it holds the modem now, and the time of a message's next try.
const std::vector<const char*> kVersion2{
    "ALTER TABLE gateways ADD COLUMN holding INTEGER NOT NULL DEFAULT 1",
    "ALTER TABLE gateways ADD COLUMN signal INTEGER",
    "ALTER TABLE gateways ADD COLUMN registration TEXT",
    "ALTER TABLE gateways ADD COLUMN storage_used INTEGER",
    "ALTER TABLE gateways ADD COLUMN storage_total INTEGER",
    "ALTER TABLE gateways ADD COLUMN manufacturer TEXT",
    "ALTER TABLE gateways ADD COLUMN model TEXT",
    "ALTER TABLE gateways ADD COLUMN status_at TEXT",
    "ALTER TABLE gateways ADD COLUMN last_error TEXT",
    "ALTER TABLE gateways ADD COLUMN last_error_at TEXT",
    "ALTER TABLE outgoing ADD COLUMN next_try_at TEXT",
};

// The faces on the store: events that webhooks tell (each written in the same transaction as
// the change it tells), the keys of the HTTP API (only their hashes), the answers to requests
// that a client may repeat, webhooks and their deliveries; each outgoing message's parts.
const std::vector<const char*> kVersion3{
    "ALTER TABLE outgoing ADD COLUMN parts INTEGER",
    "CREATE TABLE events ("
    " id %ID%,"
    " type TEXT NOT NULL,"
    " created_at TEXT NOT NULL,"
    " data TEXT NOT NULL)",
    "CREATE TABLE http_keys ("
    " name TEXT PRIMARY KEY,"
    " key_hash TEXT NOT NULL UNIQUE,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE idempotency ("
    " scope TEXT NOT NULL,"
    " idem_key TEXT NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " outgoing_id BIGINT REFERENCES outgoing (id),"
    " answer TEXT NOT NULL DEFAULT '',"
    " created_at TEXT NOT NULL,"
    " PRIMARY KEY (scope, idem_key))",
    "CREATE TABLE webhooks ("
    " id %ID%,"
    " url TEXT NOT NULL,"
    " events TEXT NOT NULL,"
    " secret TEXT NOT NULL,"
    " after_event BIGINT NOT NULL,"
    " created_at TEXT NOT NULL)",
    "CREATE TABLE deliveries ("
    " id %ID%,"
    " webhook_id BIGINT NOT NULL REFERENCES webhooks (id) ON DELETE CASCADE,"
    " event_id BIGINT NOT NULL REFERENCES events (id),"
    " state TEXT NOT NULL,"
    " tries INTEGER NOT NULL DEFAULT 0,"
    " next_try_at TEXT NOT NULL,"
    " claimed_by TEXT,"
    " last_status INTEGER,"
    " last_error TEXT NOT NULL DEFAULT '',"
    " created_at TEXT NOT NULL,"
    " finished_at TEXT,"
    " UNIQUE (webhook_id, event_id))",
    "CREATE INDEX deliveries_due ON deliveries (state, next_try_at)",
};

// Version 4: each modem's count of the concatenation references of its long messages.
const std::vector<const char*> kVersion4{
    "CREATE TABLE concatenation_references ("
    " modem TEXT PRIMARY KEY,"
    " last_reference INTEGER NOT NULL)",
};

// Version 5: the reference of a long message received, so that a part left on the modem by a
// crash between the deletes of its parts is known as the message's.
const std::vector<const char*> kVersion5{
    "ALTER TABLE received ADD COLUMN part_reference INTEGER",
};

bool Run(QSqlDatabase& database, const QString& statement, std::string& error) {
    QSqlQuery query(database);
    if (query.exec(statement))
        return true;
    error = "the store's schema: " + query.lastError().text().toStdString();
    return false;
}

// Report URLs: a webhook of one message, told its report's status by a GET.
const std::vector<const char*> kVersion6{
    "ALTER TABLE webhooks ADD COLUMN message_id BIGINT",
    "ALTER TABLE webhooks ADD COLUMN report_mask INTEGER NOT NULL DEFAULT 0",
};

// Version 7: each modem by what it is (IMEI and IMSI), and the paths it was reached by, so that
// a queue for one path finds it on another.
const std::vector<const char*> kVersion7{
    "ALTER TABLE gateways ADD COLUMN imei TEXT",
    "ALTER TABLE gateways ADD COLUMN imsi TEXT",
    "CREATE TABLE modem_paths ("
    " path TEXT PRIMARY KEY,"
    " identity TEXT NOT NULL,"
    " seen_at TEXT NOT NULL)",
};

// The MQTT bridges: for each broker and prefix, the last event the broker acknowledged (they go
// in order) and the bridge that publishes them now, until its claim runs out.
const std::vector<const char*> kVersion8{
    "CREATE TABLE mqtt_channels ("
    " channel TEXT PRIMARY KEY,"
    " published_through BIGINT NOT NULL,"
    " claimed_by TEXT,"
    " claimed_until TEXT)",
};

// A long message whose later part was refused for now: the reference its parts carry, so that
// its next try sends only the parts that did not go, under the same reference.
const std::vector<const char*> kVersion9{
    "ALTER TABLE outgoing ADD COLUMN concatenation_reference INTEGER",
};

// Version 10: the gateway's process told apart from one that took its pid later, so that another
// process on its host can tell that it still runs without its beating.
const std::vector<const char*> kVersion10{
    "ALTER TABLE gateways ADD COLUMN process TEXT",
};

// Version 11: the queue in the order it is taken, for the claim of the next message, which
// would otherwise walk past every message already sent, or sort a long queue each time.
const std::vector<const char*> kVersion11{
    "CREATE INDEX outgoing_queued ON outgoing (id) WHERE state = 'queued'",
};

// Each version's steps, in order: kVersions[0] brings an empty store to version 1, and so on.
// A new version is a new list at the end; a store is brought up one version at a time.
const std::vector<const std::vector<const char*>*> kVersions{
    &kVersion1, &kVersion2, &kVersion3, &kVersion4, &kVersion5, &kVersion6, &kVersion7,
    &kVersion8, &kVersion9, &kVersion10, &kVersion11};

bool Steps(QSqlDatabase& database, bool postgres, int from, std::string& error) {
    const QString key = postgres ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    for (int version = from + 1; version <= kStoreSchemaVersion; ++version)
        for (const char* step : *kVersions[version - 1])
            if (!Run(database, QString(step).replace("%ID%", key), error))
                return false;
    return Run(database, "DELETE FROM telvara_store", error) &&
           Run(database,
               "INSERT INTO telvara_store (version) VALUES (" +
                   QString::number(kStoreSchemaVersion) + ")",
               error);
}

}  // namespace

bool PrepareSchema(QSqlDatabase& database, bool postgres, std::string& error) {
    if (kVersions.size() != static_cast<std::size_t>(kStoreSchemaVersion)) {
        error = "the store's schema: this telvara lists no steps for its own version";
        return false;
    }
    // One gateway at a time prepares it: several may start together on one database.
    if (!Run(database, postgres ? "BEGIN" : "BEGIN IMMEDIATE", error))
        return false;
    const bool ok = [&] {
        if (postgres && !Run(database, "SELECT pg_advisory_xact_lock(7316)", error))
            return false;
        if (!Run(database, "CREATE TABLE IF NOT EXISTS telvara_store (version INTEGER NOT NULL)",
                 error))
            return false;
        QSqlQuery query(database);
        if (!query.exec("SELECT version FROM telvara_store")) {
            error = "the store's schema: " + query.lastError().text().toStdString();
            return false;
        }
        const int version = query.next() ? query.value(0).toInt() : 0;
        if (version > kStoreSchemaVersion) {
            error = "the store has schema version " + std::to_string(version) +
                    ", newer than this telvara's " + std::to_string(kStoreSchemaVersion);
            return false;
        }
        return version == kStoreSchemaVersion || Steps(database, postgres, version, error);
    }();
    std::string ignored;
    return ok ? Run(database, "COMMIT", error) : (Run(database, "ROLLBACK", ignored), false);
}
