#pragma once

#include <QString>
#include <optional>
#include <string>

namespace BriscaReceive {

// Writes the bytes at the start of the file, which is created when missing and never cut
// short: bytes beyond the last one written keep their old values. Gives the error text when
// the file could not be written.
std::optional<QString> OverwriteFileStart(const QString& path, const std::string& bytes);

}  // namespace BriscaReceive
