#include "picture_file.h"

#include <QFile>

namespace BriscaSend {

PictureFile ReadPictureFile(const QString& path, std::size_t mostBytes) {
    PictureFile picture;
    QFile file(path);
    // A missing file is created empty, so the transfer sends the empty picture; an existing
    // one is only read, which also works when it may not be written.
    const auto mode = file.exists() ? QIODevice::ReadOnly : QIODevice::ReadWrite;
    if (!file.open(mode)) {
        picture.error = file.errorString();
        return picture;
    }
    const QByteArray data = file.read(static_cast<qint64>(mostBytes) + 1);
    if (data.size() > static_cast<qsizetype>(mostBytes)) {
        picture.outcome = PictureFile::Outcome::TooLong;
        picture.size = std::max<qint64>(file.size(), data.size());
        return picture;
    }
    if (file.error() != QFileDevice::NoError) {
        picture.error = file.errorString();
        return picture;
    }
    picture.outcome = PictureFile::Outcome::Read;
    picture.bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return picture;
}

}  // namespace BriscaSend
