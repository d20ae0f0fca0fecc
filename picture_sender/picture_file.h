#pragma once

#include <QString>
#include <cstddef>
#include <string>

namespace BriscaSend {

// A file read for sending in one message.
struct PictureFile {
    enum class Outcome { Read, TooLong, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    std::string bytes;  // the whole file, when read
    qint64 size = 0;    // its length in bytes, when too long
    QString error;      // why it could not be read
};

// Reads the file byte for byte. A missing file is created empty and reads as no bytes; an
// existing one is not changed. Files longer than `mostBytes` are not read beyond that limit.
PictureFile ReadPictureFile(const QString& path, std::size_t mostBytes);

}  // namespace BriscaSend
