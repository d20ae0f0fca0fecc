#include "message_store.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "private_file.h"
#include "store_schema.h"

namespace {

QString Now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QVariant& value) {
    return value.toString().toStdString();
}

QVariant NullWhenEmpty(const std::string& text) {
    return text.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(Q(text));
}

// The SQLite file is its user's alone: 0600 in a 0700 folder, never through a link at its name.
bool PrepareSqliteFile(const std::string& path, std::string& error) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolder(path.substr(0, slash), error))
        return false;
    const int fd = OpenPrivateFile(path, O_RDWR | O_CREAT | O_CLOEXEC, error);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

QString MessageKey(const ReceivedRecord& message) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string* field : {&message.modem, &message.from, &message.time,
                                     &message.indexes, &message.missing, &message.text}) {
        hash.addData(QByteArray::fromStdString(*field));
        hash.addData(QByteArrayView("\x1f", 1));
    }
    hash.addData(QByteArray::number(message.parts));
    return QString::fromLatin1(hash.result().toHex());
}

QString ReferenceList(const std::vector<std::optional<int>>& references) {
    QStringList list;
    for (const auto& reference : references)
        list << (reference ? QString::number(*reference) : QString("-"));
    // never null: the column is NOT NULL, and a null QString binds as NULL
    return list.isEmpty() ? QString("") : list.join(',');
}

std::vector<std::optional<int>> ReferencesOf(const QString& list) {
    std::vector<std::optional<int>> references;
    if (list.isEmpty())
        return references;
    for (const QString& item : list.split(',')) {
        bool ok = false;
        const int reference = item.toInt(&ok);
        references.push_back(ok ? std::optional<int>(reference) : std::nullopt);
    }
    return references;
}

// The last digits of a number: a national and an international form of one number match.
QString Tail(const std::string& number) {
    QString digits;
    for (const char c : number)
        if (c >= '0' && c <= '9')
            digits += QChar(c);
    return digits.right(7);
}

const char* kOutgoingColumns =
    "id, recipient, text, state, for_modem, sent_by, part_references, tries, error, report, "
    "queued_at, finished_at";

OutgoingRecord OutgoingOf(const QSqlQuery& query) {
    OutgoingRecord record;
    record.id = query.value(0).toLongLong();
    record.to = S(query.value(1));
    record.text = S(query.value(2));
    record.state = S(query.value(3));
    record.forModem = S(query.value(4));
    record.sentBy = S(query.value(5));
    record.references = ReferencesOf(query.value(6).toString());
    record.tries = query.value(7).toInt();
    record.error = S(query.value(8));
    record.report = query.value(9).toInt() != 0;
    record.queuedAt = S(query.value(10));
    record.finishedAt = S(query.value(11));
    return record;
}

}  // namespace

// BEGIN (IMMEDIATE in SQLite: the write lock from the start, so that two processes never wait
// on each other), and ROLLBACK unless committed.
class MessageStore::Transaction {
public:
    explicit Transaction(MessageStore& store) : store_(store), query_(store.Database()) {
        began_ = query_.exec(store.location_.postgres ? "BEGIN" : "BEGIN IMMEDIATE");
        if (!began_)
            store.Fail("cannot begin a transaction", query_);
    }
    ~Transaction() {
        if (began_ && !done_)
            QSqlQuery(store_.Database()).exec("ROLLBACK");
    }
    bool Began() const { return began_; }
    bool Commit() {
        done_ = true;
        QSqlQuery commit(store_.Database());
        return commit.exec("COMMIT") || store_.Fail("cannot commit", commit);
    }

private:
    MessageStore& store_;
    QSqlQuery query_;
    bool began_ = false;
    bool done_ = false;
};

MessageStore::MessageStore(StoreLocation location, std::string connection)
    : location_(std::move(location)), connection_(std::move(connection)) {}

MessageStore::~MessageStore() {
    {
        QSqlDatabase database = Database();
        database.close();
    }
    QSqlDatabase::removeDatabase(Q(connection_));
}

QSqlDatabase MessageStore::Database() const {
    return QSqlDatabase::database(Q(connection_), false);
}

bool MessageStore::Fail(const std::string& what, const QSqlQuery& query) {
    return Fail(what, query.lastError());
}

bool MessageStore::Fail(const std::string& what, const QSqlError& error) {
    error_ = what + ": " + error.text().toStdString();
    return false;
}

std::unique_ptr<MessageStore> MessageStore::Open(const StoreLocation& location,
                                                 std::string& error) {
    static std::atomic<int> count{0};
    const std::string connection = "telvara-store-" + std::to_string(++count);
    const QString driver = location.postgres ? "QPSQL" : "QSQLITE";
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        error = "Qt's " + driver.toStdString() + " driver is not installed (Debian: " +
                (location.postgres ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")";
        return nullptr;
    }
    if (!location.postgres && !PrepareSqliteFile(location.sqlitePath, error)) {
        error = "cannot open the store: " + error;
        return nullptr;
    }
    std::unique_ptr<MessageStore> store(new MessageStore(location, connection));
    QSqlDatabase database = QSqlDatabase::addDatabase(driver, Q(connection));
    if (location.postgres) {
        database.setHostName(Q(location.host));
        if (location.port > 0)
            database.setPort(location.port);
        database.setUserName(Q(location.user));
        database.setPassword(Q(location.password));
        database.setDatabaseName(Q(location.database));
        database.setConnectOptions(Q(location.options));
    } else {
        database.setDatabaseName(Q(location.sqlitePath));
        // another process (send --queue, outbox) may hold the write lock a moment
        database.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    }
    if (!database.open()) {
        error = "cannot open the store " + location.Shown() + ": " +
                database.lastError().text().toStdString();
        return nullptr;
    }
    if (location.postgres)
        QSqlQuery(database).exec("SET client_min_messages TO warning");
    if (!location.postgres) {
        QSqlQuery pragma(database);
        pragma.exec("PRAGMA journal_mode=WAL");
        pragma.exec("PRAGMA foreign_keys=ON");
    }
    if (!PrepareSchema(database, location.postgres, error)) {
        error = location.Shown() + ": " + error;
        return nullptr;
    }
    return store;
}

int MessageStore::SchemaVersion() const {
    QSqlQuery query(Database());
    return query.exec("SELECT version FROM telvara_store") && query.next() ? query.value(0).toInt()
                                                                          : 0;
}

Keeping MessageStore::KeepReceived(const ReceivedRecord& message, long long& id, bool& handed) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return Keeping::Failed;
    const QString key = MessageKey(message);
    QSqlQuery insert(Database());
    insert.prepare(
        "INSERT INTO received (modem, sender, sent_time, text, parts, indexes, missing, "
        "received_at, message_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (message_key) DO NOTHING");
    for (const QVariant& value :
         {QVariant(Q(message.modem)), QVariant(Q(message.from)), QVariant(Q(message.time)),
          QVariant(Q(message.text)), QVariant(message.parts), QVariant(Q(message.indexes)),
          QVariant(Q(message.missing)), QVariant(Now()), QVariant(key)})
        insert.addBindValue(value);
    if (!insert.exec())
        return Fail("cannot keep the message", insert), Keeping::Failed;
    const bool added = insert.numRowsAffected() > 0;
    QSqlQuery found(Database());
    found.prepare("SELECT id, handed FROM received WHERE message_key = ?");
    found.addBindValue(key);
    if (!found.exec() || !found.next())
        return Fail("cannot find the message kept", found), Keeping::Failed;
    id = found.value(0).toLongLong();
    handed = found.value(1).toInt() != 0;
    if (!transaction.Commit())
        return Keeping::Failed;
    return added ? Keeping::New : Keeping::Repeat;
}

bool MessageStore::MarkHanded(long long id) {
    QSqlQuery query(Database());
    query.prepare("UPDATE received SET handed = 1 WHERE id = ?");
    query.addBindValue(id);
    return query.exec() || Fail("cannot mark the message handed on", query);
}

std::optional<std::vector<StoredReceived>> MessageStore::Received() {
    QSqlQuery query(Database());
    if (!query.exec("SELECT id, modem, sender, sent_time, text, parts, indexes, missing, "
                    "received_at, handed FROM received ORDER BY id"))
        return Fail("cannot read the messages received", query), std::nullopt;
    std::vector<StoredReceived> rows;
    while (query.next()) {
        StoredReceived row;
        row.id = query.value(0).toLongLong();
        row.message = {S(query.value(1)),        S(query.value(2)), S(query.value(3)),
                       S(query.value(4)),        query.value(5).toInt(), S(query.value(6)),
                       S(query.value(7))};
        row.receivedAt = S(query.value(8));
        row.handed = query.value(9).toInt() != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<long long> MessageStore::Queue(const std::string& to, const std::string& text,
                                             const std::string& forModem, bool report) {
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO outgoing (recipient, text, state, for_modem, report, queued_at) "
        "VALUES (?, ?, ?, ?, ?, ?) RETURNING id");
    query.addBindValue(Q(to));
    query.addBindValue(Q(text));
    query.addBindValue(kQueued);
    query.addBindValue(NullWhenEmpty(forModem));
    query.addBindValue(report ? 1 : 0);
    query.addBindValue(Now());
    if (!query.exec() || !query.next())
        return Fail("cannot queue the message", query), std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<OutgoingRecord> MessageStore::Claim(const std::string& modem) {
    error_.clear();
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    QSqlQuery next(Database());
    // Two gateways on one PostgreSQL never take one message: the row stays locked until the
    // commit, and the other passes over it to the next.
    next.prepare(QString("SELECT ") + kOutgoingColumns +
                 " FROM outgoing WHERE state = ? AND (for_modem IS NULL OR for_modem = ?) "
                 "ORDER BY id LIMIT 1" +
                 (location_.postgres ? " FOR UPDATE SKIP LOCKED" : ""));
    next.addBindValue(kQueued);
    next.addBindValue(Q(modem));
    if (!next.exec())
        return Fail("cannot look for a message to send", next), std::nullopt;
    if (!next.next())
        return std::nullopt;
    OutgoingRecord record = OutgoingOf(next);
    QSqlQuery mark(Database());
    mark.prepare(
        "UPDATE outgoing SET state = ?, sent_by = ?, tries = tries + 1, claimed_at = ?, "
        "part_references = '' WHERE id = ?");
    mark.addBindValue(kSending);
    mark.addBindValue(Q(modem));
    mark.addBindValue(Now());
    mark.addBindValue(record.id);
    if (!mark.exec())
        return Fail("cannot mark the message being sent", mark), std::nullopt;
    if (!transaction.Commit())
        return std::nullopt;
    record.state = kSending;
    record.sentBy = modem;
    record.references.clear();
    ++record.tries;
    return record;
}

bool MessageStore::SetReferences(long long id,
                                 const std::vector<std::optional<int>>& references) {
    QSqlQuery query(Database());
    query.prepare("UPDATE outgoing SET part_references = ? WHERE id = ?");
    query.addBindValue(ReferenceList(references));
    query.addBindValue(id);
    return query.exec() || Fail("cannot keep the references", query);
}

bool MessageStore::Finish(long long id, const std::string& state, const std::string& error,
                          const std::vector<std::optional<int>>* references) {
    QSqlQuery query(Database());
    query.prepare(QString("UPDATE outgoing SET state = ?, ") +
                  (references ? "part_references = ?, " : "") +
                  "error = ?, finished_at = ? WHERE id = ?");
    query.addBindValue(Q(state));
    if (references)
        query.addBindValue(ReferenceList(*references));
    query.addBindValue(Q(error));
    query.addBindValue(state == kQueued ? QVariant(QMetaType(QMetaType::QString)) : Now());
    query.addBindValue(id);
    return query.exec() || Fail("cannot keep the state of the message", query);
}

std::optional<std::vector<long long>> MessageStore::MarkInterrupted(const std::string& modem) {
    Transaction transaction(*this);
    if (!transaction.Began())
        return std::nullopt;
    QSqlQuery select(Database());
    select.prepare("SELECT id FROM outgoing WHERE state = ? AND sent_by = ? ORDER BY id");
    select.addBindValue(kSending);
    select.addBindValue(Q(modem));
    if (!select.exec())
        return Fail("cannot look for interrupted sends", select), std::nullopt;
    std::vector<long long> ids;
    while (select.next()) ids.push_back(select.value(0).toLongLong());
    QSqlQuery mark(Database());
    mark.prepare(
        "UPDATE outgoing SET state = ?, error = ?, finished_at = ? WHERE state = ? AND "
        "sent_by = ?");
    mark.addBindValue(kUnknown);
    mark.addBindValue(
        "the gateway stopped while sending it: it may have gone out (telvara outbox --retry ID "
        "sends it again)");
    mark.addBindValue(Now());
    mark.addBindValue(kSending);
    mark.addBindValue(Q(modem));
    if (!mark.exec())
        return Fail("cannot mark interrupted sends", mark), std::nullopt;
    if (!transaction.Commit())
        return std::nullopt;
    return ids;
}

bool MessageStore::Withdraw(long long id, const std::string& why) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE outgoing SET state = ?, error = ?, finished_at = ? WHERE id = ? AND state = ?");
    query.addBindValue(kFailed);
    query.addBindValue(Q(why));
    query.addBindValue(Now());
    query.addBindValue(id);
    query.addBindValue(kQueued);
    if (!query.exec())
        return Fail("cannot take the message back", query);
    return query.numRowsAffected() > 0;
}

bool MessageStore::Retry(long long id) {
    QSqlQuery query(Database());
    query.prepare(
        "UPDATE outgoing SET state = ?, error = '', finished_at = NULL WHERE id = ? AND state "
        "IN (?, ?)");
    query.addBindValue(kQueued);
    query.addBindValue(id);
    query.addBindValue(kUnknown);
    query.addBindValue(kFailed);
    if (!query.exec())
        return Fail("cannot queue the message again", query);
    if (query.numRowsAffected() > 0)
        return true;
    error_ = "no message " + std::to_string(id) + " in the state unknown or failed";
    return false;
}

std::optional<std::vector<OutgoingRecord>> MessageStore::SelectOutgoing(const std::string& where,
                                                                        long long id) {
    QSqlQuery query(Database());
    query.prepare(QString("SELECT ") + kOutgoingColumns + " FROM outgoing " + Q(where) +
                  " ORDER BY id");
    if (!where.empty())
        query.addBindValue(id);
    if (!query.exec())
        return Fail("cannot read the messages to send", query), std::nullopt;
    std::vector<OutgoingRecord> rows;
    while (query.next()) rows.push_back(OutgoingOf(query));
    return rows;
}

std::optional<OutgoingRecord> MessageStore::Outgoing(long long id) {
    auto rows = SelectOutgoing("WHERE id = ?", id);
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->front();
}

std::optional<std::vector<OutgoingRecord>> MessageStore::Outbox() {
    return SelectOutgoing({}, 0);
}

bool MessageStore::KeepReport(const ReportRecord& report) {
    const QString key = Q(report.modem) + "\x1f" + QString::number(report.reference) + "\x1f" +
                        Q(report.recipient) + "\x1f" + Q(report.dischargeTime) + "\x1f" +
                        Q(report.status);
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO reports (outgoing_id, modem, reference, recipient, status, tp_status, "
        "discharge_time, received_at, report_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (report_key) DO NOTHING");
    query.addBindValue(report.outgoing ? QVariant(*report.outgoing)
                                       : QVariant(QMetaType(QMetaType::LongLong)));
    query.addBindValue(Q(report.modem));
    query.addBindValue(report.reference);
    query.addBindValue(Q(report.recipient));
    query.addBindValue(Q(report.status));
    query.addBindValue(report.tpStatus);
    query.addBindValue(Q(report.dischargeTime));
    query.addBindValue(Now());
    query.addBindValue(QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()));
    return query.exec() || Fail("cannot keep the report", query);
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
        for (std::size_t i = 0; i < record.references.size(); ++i)
            if (record.references[i] == reference)
                return std::make_pair(record, static_cast<int>(i + 1));
    }
    return std::nullopt;
}

bool MessageStore::Beat(const std::string& modem) {
    QSqlQuery query(Database());
    query.prepare(
        "INSERT INTO gateways (modem, host, pid, started_at, seen_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (modem) DO UPDATE SET host = excluded.host, pid = excluded.pid, "
        "seen_at = excluded.seen_at");
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const QString now = Now();
    query.addBindValue(Q(modem));
    query.addBindValue(QString::fromLocal8Bit(host));
    query.addBindValue(static_cast<int>(getpid()));
    query.addBindValue(now);
    query.addBindValue(now);
    return query.exec() || Fail("cannot say that the gateway runs", query);
}

bool MessageStore::Leave(const std::string& modem) {
    QSqlQuery query(Database());
    query.prepare("DELETE FROM gateways WHERE modem = ?");
    query.addBindValue(Q(modem));
    return query.exec() || Fail("cannot say that the gateway ended", query);
}

bool MessageStore::Serving(const std::string& modem, int seconds) {
    QSqlQuery query(Database());
    query.prepare("SELECT seen_at FROM gateways WHERE modem = ?");
    query.addBindValue(Q(modem));
    if (!query.exec() || !query.next())
        return false;
    const QDateTime seen = QDateTime::fromString(query.value(0).toString(), Qt::ISODateWithMs);
    return seen.isValid() && seen.secsTo(QDateTime::currentDateTimeUtc()) < seconds;
}
