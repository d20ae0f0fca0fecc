// How a gateway hears that a message was queued, so that it need not look into the store
// every moment. On SQLite a file beside the store, which whoever queues writes a byte to, and
// which the gateway watches. On PostgreSQL a NOTIFY after the commit, which the gateway hears
// on a connection of its own that does nothing but LISTEN: Qt's driver closes a connection
// that the server cut as soon as the socket of its notifications says so, and on the store's
// own connection the next statement would then meet a closed database instead of the error
// that says it was lost. Losing the listening one costs only the wake-up until it is back.
#include "message_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileSystemWatcher>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include "store_sql.h"

using namespace store_sql;

namespace {

constexpr const char* kQueuedChannel = "telvara_queued";

// Creates the file when it is not there (private, never through a link); `touch`: a byte is
// written to it, which its watchers hear.
bool WriteWakeFile(const std::string& path, bool touch) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (touch ? O_TRUNC : 0),
                        0600);
    if (fd < 0)
        return false;
    const bool written = !touch || write(fd, "1", 1) == 1;
    close(fd);
    return written;
}

}  // namespace

std::string MessageStore::WakeFile() const {
    return location_.postgres ? std::string() : location_.sqlitePath + ".wake";
}

void MessageStore::WakeGateways() {
    // Not heard, the message is still found at the gateways' next look: nothing to report.
    if (location_.postgres)
        QSqlQuery(Database()).exec(QString("NOTIFY ") + kQueuedChannel);
    else
        WriteWakeFile(WakeFile(), true);
}

bool MessageStore::ListenForQueued(std::function<void()> heard) {
    heard_ = std::move(heard);
    if (location_.postgres)
        return OpenListener();
    const std::string path = WakeFile();
    if (!WriteWakeFile(path, false))
        return false;
    wake_ = std::make_unique<QFileSystemWatcher>(QStringList{QString::fromStdString(path)});
    QObject::connect(wake_.get(), &QFileSystemWatcher::fileChanged, wake_.get(),
                     [this](const QString& changed) {
                         // A file made anew is no longer watched: it is watched again.
                         if (!wake_->files().contains(changed))
                             wake_->addPath(changed);
                         heard_();
                     });
    return !wake_->files().isEmpty();
}

std::string MessageStore::ListenerName() const {
    return connection_ + "-listening";
}

bool MessageStore::OpenListener() {
    if (!QSqlDatabase::contains(Q(ListenerName()))) {
        QSqlDatabase made = QSqlDatabase::cloneDatabase(Database(), Q(ListenerName()));
        QObject::connect(made.driver(), &QSqlDriver::notification, made.driver(),
                         [this] { heard_(); });
    }
    QSqlDatabase listener = QSqlDatabase::database(Q(ListenerName()), false);
    listener.close();
    if (!listener.open())
        return false;
    if (listener.driver()->subscribeToNotification(kQueuedChannel))
        return true;
    listener.close();
    return false;
}

bool MessageStore::Listening(Clock::time_point now) {
    if (!heard_)
        return false;
    if (!location_.postgres)
        return wake_ && !wake_->files().isEmpty();
    if (QSqlDatabase::database(Q(ListenerName()), false).isOpen())
        return true;
    // Lost with its server: opened again now and then, and what was queued meanwhile is
    // looked for once it is back.
    if (now < nextListen_)
        return false;
    nextListen_ = now + kListenAgain;
    if (!OpenListener())
        return false;
    heard_();
    return true;
}

void MessageStore::StopListening() {
    if (QSqlDatabase::contains(Q(ListenerName()))) {
        QSqlDatabase::database(Q(ListenerName()), false).close();
        QSqlDatabase::removeDatabase(Q(ListenerName()));
    }
    wake_.reset();
}
