/*
 * Puts bytes over the front of a file: ReadWrite opens it without truncating, and the flush brings
 * out buffered write errors before success is returned.
 */
#include "picture_file.h"

#include <QFile>

namespace BriscaReceive {

std::optional<QString> OverwriteFileStart(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return file.errorString();
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size)
        return file.errorString();
    if (!file.flush())
        return file.errorString();
    return std::nullopt;
}

}  // namespace BriscaReceive
