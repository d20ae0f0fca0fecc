/*
 * Works out where a device's state file lies, and reads or replaces it through the private-file
 * helpers. Reading turns a failure into an empty string, while writing reports it to the caller.
 */
#include "state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "private_file.h"

namespace {

QString StateHome() {
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as an empty string, which is not absolute, so it takes the default
    // just as a relative path does.
    return QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + "/.local/state";
}

}  // namespace

std::string StateFileFor(const std::string& device, const std::string& suffix) {
    QString name = QString::fromStdString(device);
    // A slash would otherwise name further folders: "/dev/ttyUSB0" becomes "_dev_ttyUSB0".
    name.replace('/', '_');
    return (StateHome() + "/telvara/sent/" + name).toStdString() + suffix;
}

std::string ReadStateFile(const std::string& path) {
    std::string error;  // a file that cannot be read is told when it is written
    const int fd = OpenPrivateFile(path, O_RDONLY, error);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // QFile closes the descriptor only once it has opened it; after a failed open that is left
        // to this call.
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    return file.readAll().toStdString();
}

bool WriteStateFile(const std::string& path, const std::string& contents, std::string& why) {
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    const QString above = QFileInfo(folder).absolutePath();
    // The folder above is handled only in telvara's own layout; for a path elsewhere, that parent
    // is left alone.
    const bool inStateFolder =
        QFileInfo(folder).fileName() == "sent" && QFileInfo(above).fileName() == "telvara";
    // The outer folder comes before the one inside it, and the first step that fails stops the
    // rest, so the file is replaced last.
    return (!inStateFolder || MakePrivateFolder(above.toStdString(), why)) &&
           MakePrivateFolder(folder.toStdString(), why) && IsPrivatePlace(path, why) &&
           ReplacePrivateFile(path, contents, why);
}
