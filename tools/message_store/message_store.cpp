/*
 * Opens and looks after one named Qt SQL connection to a store, in an SQLite file or a PostgreSQL
 * database. Open checks the driver and the place, connects, prepares the schema and notes which
 * file it opened; methods then fetch the connection by its name instead of keeping a handle.
 * Connected tells whether the store still answers and is still that file, and Reopen connects anew
 * and notes the file again. BeginBatch and EndBatch put the statements between them in one
 * transaction. A method that fails leaves the reason in error_.
 */
#include "message_store.h"

#include <QFileSystemWatcher>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "private_file.h"
#include "store_schema.h"
#include "store_sql.h"

using namespace store_sql;

namespace {

// The SQLite file is its user's alone: 0600 (in a 0700 folder when one is made for it), never
// through a link at its name, never in a folder that others may write unless it is there and
// private already.
bool PrepareSqliteFile(const std::string& path, std::string& error) {
    // For "/a/b.db" the folder is "/a"; a bare name, or a file right under the root, has no folder
    // to make.
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolder(path.substr(0, slash), error))
        return false;
    if (!IsPrivatePlace(path, error))
        return false;
    // A private file of ours is left unopened: closing a descriptor of it would drop the
    // locks that a connection of this process holds on it (POSIX locks are the process's), and
    // another process could then take its WAL from under that connection.
    struct stat there {};
    // lstat does not follow a link, so a link is never taken for a regular file here. Mode 0600
    // passes; 0640 leaves 040 under the mask and goes on to OpenPrivateFile.
    if (lstat(path.c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_uid == geteuid() &&
        (there.st_mode & 077) == 0)
        return true;
    const int fd = OpenPrivateFile(path, O_RDWR | O_CREAT | O_CLOEXEC, error);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

}  // namespace

MessageStore::MessageStore(StoreLocation location, std::string connection)
    : location_(std::move(location)), connection_(std::move(connection)) {}

MessageStore::~MessageStore() {
    StopListening();
    {
        // The block ends this handle before removeDatabase, which expects no handle of the
        // connection to be left.
        QSqlDatabase database = Database();
        database.close();
    }
    QSqlDatabase::removeDatabase(Q(connection_));
}

QSqlDatabase MessageStore::Database() const {
    // The false keeps Qt from opening a closed connection by itself, so that Connected can see it
    // closed.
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
                                                 std::string& error, StoreOpening opening) {
    // Each store needs a connection name of its own, since adding one under a name in use replaces
    // the earlier connection; atomic, so that threads never draw the same number.
    static std::atomic<int> count{0};
    const std::string connection = "telvara-store-" + std::to_string(++count);
    const QString driver = location.postgres ? "QPSQL" : "QSQLITE";
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        error = "Qt's " + driver.toStdString() + " driver is not installed (Debian: " +
                (location.postgres ? "libqt6sql6-psql" : "libqt6sql6-sqlite") + ")";
        return nullptr;
    }
    struct stat file {};
    // Looked up before PrepareSqliteFile, which makes the file; afterwards a new store could not
    // be told from an old one.
    const bool fileThere = !location.postgres && ::lstat(location.sqlitePath.c_str(), &file) == 0;
    if (!location.postgres && !fileThere && opening == StoreOpening::ExistingOnly) {
        error = "there is no store at " + location.sqlitePath +
                " (telvara serve or telvara send --queue makes one; --store names another)";
        return nullptr;
    }
    if (!location.postgres && !PrepareSqliteFile(location.sqlitePath, error)) {
        error = "cannot open the store: " + error;
        return nullptr;
    }
    // From here an early return also removes the connection: `database`, declared later, is
    // destroyed first, then the store, whose destructor drops the name.
    std::unique_ptr<MessageStore> store(new MessageStore(location, connection));
    store->created_ = !location.postgres && !fileThere;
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
    if (!store->OpenConnection()) {
        error = store->Error();
        return nullptr;
    }
    if (location.postgres) {
        // The query fails where the table is missing. It comes before PrepareSchema, so that
        // created_ tells how things were before this opening.
        const bool schemaThere = QSqlQuery(database).exec("SELECT version FROM telvara_store");
        if (!schemaThere && opening == StoreOpening::ExistingOnly) {
            error = "there is no store in " + location.Shown() +
                    " (telvara serve or telvara send --queue makes one)";
            return nullptr;
        }
        store->created_ = !schemaThere;
    }
    if (!PrepareSchema(database, location.postgres, error)) {
        error = location.Shown() + ": " + error;
        return nullptr;
    }
    store->file_ = store->FileAtPath();
    return store;
}

std::optional<std::pair<unsigned long long, unsigned long long>> MessageStore::FileAtPath() const {
    // Device and inode together identify a file whatever its name, so another file put at the same
    // path gives another pair.
    struct stat now {};
    if (location_.postgres || stat(location_.sqlitePath.c_str(), &now) != 0)
        return std::nullopt;
    return std::pair<unsigned long long, unsigned long long>(now.st_dev, now.st_ino);
}

bool MessageStore::StillAtItsPath() {
    if (location_.postgres || FileAtPath() == file_)
        return true;
    error_ = "the store's file " + location_.sqlitePath +
             " is no longer the one opened (removed or replaced)";
    return false;
}

bool MessageStore::OpenConnection() {
    QSqlDatabase database = Database();
    if (!database.open())
        return Fail("cannot open the store " + location_.Shown(), database.lastError());
    QSqlQuery setting(database);
    if (location_.postgres) {
        setting.exec("SET client_min_messages TO warning");
    } else {
        setting.exec("PRAGMA journal_mode=WAL");
        // SQLite keeps this setting for the connection, not in the file, so it has to be made at
        // each opening, Reopen's included.
        setting.exec("PRAGMA foreign_keys=ON");
    }
    return true;
}

bool MessageStore::Connected() {
    // Asked first because SQLite goes on answering from a file that was removed while open; the
    // query alone would not notice.
    if (!StillAtItsPath())
        return false;
    QSqlDatabase database = Database();
    // Qt closes a PostgreSQL connection that the server cut
    if (!database.isOpen()) {
        error_ = "the connection to the store is closed";
        return false;
    }
    QSqlQuery query(database);
    return query.exec("SELECT 1") || Fail("the store does not answer", query);
}

bool MessageStore::Reopen() {
    // A store file removed is not made again here: a new one is the work of whoever makes it.
    if (!location_.postgres && !FileAtPath()) {
        error_ = "no store file at " + location_.sqlitePath;
        return false;
    }
    Database().close();
    // Closing ended any open transaction. Were the flag left set, BeginBatch would start none and
    // the next writes would be committed one by one.
    batch_ = false;
    if (!OpenConnection())
        return false;
    QSqlDatabase database = Database();
    if (!PrepareSchema(database, location_.postgres, error_))
        return false;
    file_ = FileAtPath();
    return true;
}

bool MessageStore::BeginBatch() {
    // Batches do not nest: a second begin joins the open transaction, and the first EndBatch
    // commits it all.
    if (batch_)
        return true;
    QSqlQuery begin(Database());
    // IMMEDIATE takes SQLite's write lock now, so the wait for another writer falls here and not
    // in the middle of the batch.
    if (!begin.exec(location_.postgres ? "BEGIN" : "BEGIN IMMEDIATE"))
        return Fail("cannot begin a transaction", begin);
    batch_ = true;
    return true;
}

bool MessageStore::EndBatch() {
    if (!batch_)
        return true;
    // The batch is over whether or not the commit succeeds; after a false its writes are not kept,
    // and the caller has to make them again in a new batch.
    batch_ = false;
    QSqlQuery commit(Database());
    if (commit.exec("COMMIT"))
        return true;
    Fail("cannot commit", commit);
    // a commit that failed may leave its transaction open
    QSqlQuery(Database()).exec("ROLLBACK");
    return false;
}

int MessageStore::SchemaVersion() const {
    // 0 stands for a failed query as well as for a table without a row.
    QSqlQuery query(Database());
    return query.exec("SELECT version FROM telvara_store") && query.next() ? query.value(0).toInt()
                                                                          : 0;
}
