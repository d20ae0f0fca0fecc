#include "message_store.h"

#include <unistd.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "gateway_process.h"
#include "store_sql.h"

using namespace store_sql;

namespace {

// A write that a crash may lose at no cost (a heartbeat: the next one says the same), and so
// is not waited onto the disk: SQLite syncs nothing for it, PostgreSQL's commit does not wait
// for the flush of its log.
class UnsyncedWrite {
public:
    UnsyncedWrite(const QSqlDatabase& database, bool postgres)
        : database_(database), postgres_(postgres) {
        if (!database_.isOpen())
            return;  // the write itself fails and says so
        QSqlQuery setting(database_);
        if (postgres_)
            begun_ = setting.exec("BEGIN") && setting.exec("SET LOCAL synchronous_commit TO OFF");
        else if (setting.exec("PRAGMA synchronous") && setting.next())
            saved_ = setting.value(0).toInt(), setting.exec("PRAGMA synchronous=OFF");
    }
    // `written`: the write went; false when it did not, or did not commit.
    bool End(bool written) {
        if (!begun_ && saved_ < 0)
            return written;
        QSqlQuery setting(database_);
        if (postgres_)
            return begun_ ? setting.exec(written ? "COMMIT" : "ROLLBACK") && written : written;
        if (saved_ >= 0)
            setting.exec("PRAGMA synchronous=" + QString::number(saved_));
        return written;
    }

private:
    QSqlDatabase database_;
    bool postgres_;
    bool begun_ = false;
    int saved_ = -1;
};

// Read once: a process's stamp stays as it is.
const std::string& OwnStamp() {
    static const std::string stamp = ThisProcessStamp();
    return stamp;
}

}  // namespace

bool GatewayRuns(const GatewayRecord& gateway, int seconds) {
    if (const auto runs = StillRuns(gateway.host, gateway.pid, gateway.process))
        return *runs;
    const QDateTime seen = QDateTime::fromString(QString::fromStdString(gateway.seenAt),
                                                 Qt::ISODateWithMs);
    return seen.isValid() && seen.secsTo(QDateTime::currentDateTimeUtc()) < seconds;
}

// On SQLite, the row of `modem` says already that this process holds it (or has left it), in a
// way that others on its host can check without a beat: nothing to write.
bool MessageStore::SaidByThisProcess(const std::string& modem, bool holding) {
    const std::string& stamp = OwnStamp();
    if (location_.postgres || stamp.empty())
        return false;
    QSqlQuery query(Database());
    query.prepare("SELECT host, pid, process FROM gateways WHERE modem = ? AND holding = ?");
    query.addBindValue(Q(modem));
    query.addBindValue(holding ? 1 : 0);
    return query.exec() && query.next() && S(query.value(0)) == ThisHost() &&
           query.value(1).toLongLong() == getpid() && S(query.value(2)) == stamp;
}

bool MessageStore::Beat(const std::string& modem) {
    if (SaidByThisProcess(modem, true))
        return true;
    const std::string& stamp = OwnStamp();
    UnsyncedWrite unsynced(Database(), location_.postgres);
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO gateways (modem, host, pid, process, started_at, seen_at) "
        "VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (modem) DO UPDATE SET host = excluded.host, pid = excluded.pid, "
        "process = excluded.process, seen_at = excluded.seen_at, holding = 1, "
        "started_at = CASE WHEN gateways.holding = 0 "
        "OR gateways.pid <> excluded.pid OR gateways.host <> excluded.host "
        "THEN excluded.started_at ELSE gateways.started_at END");
    const QString now = Now();
    query.addBindValue(Q(modem));
    query.addBindValue(Q(ThisHost()));
    query.addBindValue(static_cast<int>(getpid()));
    query.addBindValue(NullWhenEmpty(stamp));
    query.addBindValue(now);
    query.addBindValue(now);
    if (!query.exec()) {
        unsynced.End(false);
        return Fail("cannot say that the gateway runs", query);
    }
    query.finish();
    return unsynced.End(true) || Fail("cannot say that the gateway runs", Database().lastError());
}

bool MessageStore::Leave(const std::string& modem) {
    // (a serve whose modem stays away says so once)
    if (SaidByThisProcess(modem, false))
        return true;
    QSqlQuery query(Database());
    // The row stays, for telvara status to show what the gateway last heard.
    query.prepare("UPDATE gateways SET holding = 0, seen_at = ? WHERE modem = ?");
    query.addBindValue(Now());
    query.addBindValue(Q(modem));
    return query.exec() || Fail("cannot say that the gateway ended", query);
}

bool MessageStore::Serving(const std::string& modem, int seconds) {
    QSqlQuery query(Database());
    query.prepare(
        "SELECT host, pid, process, seen_at FROM gateways WHERE modem = ? AND holding = 1");
    query.addBindValue(Q(modem));
    if (!query.exec() || !query.next())
        return false;
    GatewayRecord gateway;
    gateway.host = S(query.value(0));
    gateway.pid = query.value(1).toLongLong();
    gateway.process = S(query.value(2));
    gateway.seenAt = S(query.value(3));
    return GatewayRuns(gateway, seconds);
}

bool MessageStore::Identify(const std::string& modem, const std::string& identity,
                            const std::string& imei, const std::string& imsi) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return false;
    QSqlQuery row(Database());
    row.prepare("UPDATE gateways SET imei = ?, imsi = ? WHERE modem = ?");
    row.addBindValue(NullWhenEmpty(imei));
    row.addBindValue(NullWhenEmpty(imsi));
    row.addBindValue(Q(modem));
    if (!row.exec())
        return Fail("cannot keep the modem's identity", row);
    if (!identity.empty()) {
        // a path names the modem last reached by it
        QSqlQuery path(Database());
        path.prepare(
            "INSERT INTO modem_paths (path, identity, seen_at) VALUES (?, ?, ?) "
            "ON CONFLICT (path) DO UPDATE SET identity = excluded.identity, "
            "seen_at = excluded.seen_at");
        path.addBindValue(Q(modem));
        path.addBindValue(Q(identity));
        path.addBindValue(Now());
        if (!path.exec())
            return Fail("cannot keep the modem's path", path);
    }
    return transaction.Commit();
}
