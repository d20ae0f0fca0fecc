// How a gateway hears that a message was queued, so that it need not look into the store
// every moment: on SQLite a file beside the store, which whoever queues writes a byte to, and
// which the gateway watches. On PostgreSQL it still looks: Qt's driver closes a connection
// that the server cut as soon as the socket of its notifications says so, and the next
// statement would meet a closed database instead of the error that says it was lost.
#include "message_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileSystemWatcher>

namespace {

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
    if (!location_.postgres)
        WriteWakeFile(WakeFile(), true);
}

bool MessageStore::ListenForQueued(std::function<void()> heard) {
    if (location_.postgres)
        return false;
    const std::string path = WakeFile();
    if (!WriteWakeFile(path, false))
        return false;
    wake_ = std::make_unique<QFileSystemWatcher>(QStringList{QString::fromStdString(path)});
    QObject::connect(wake_.get(), &QFileSystemWatcher::fileChanged, wake_.get(),
                     [this, heard](const QString& changed) {
                         // A file made anew is no longer watched: it is watched again.
                         if (!wake_->files().contains(changed))
                             wake_->addPath(changed);
                         heard();
                     });
    return !wake_->files().isEmpty();
}
