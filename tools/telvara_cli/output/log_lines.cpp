/*
 * Writes log lines in one of two forms: with a time and level name, or with the journal's priority
 * prefix. ToJournal finds out whether stderr leads to the journal, and the constructor takes the
 * form as a flag. Line escapes the text, hands problems to the callback, and only then applies the
 * least level.
 */
#include "log_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "sms/visible_text.h"
// (Qt after the driver's headers)
#include <QDateTime>

namespace {

const char* NameOf(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
        default:
            return "debug";
    }
}

}  // namespace

std::optional<LogLevel> LogLevelNamed(std::string_view name) {
    for (const LogLevel level :
         {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Debug})
        if (name == NameOf(level))
            return level;
    return std::nullopt;
}

LogLines::LogLines(std::ostream& err, LogLevel least, bool journal)
    : err_(err), least_(least), journal_(journal) {}

bool LogLines::ToJournal() {
    // The variable is inherited by child processes whose stderr may lead elsewhere, so its
    // "device:inode" is compared with the stderr of this process.
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat status {};
    if (!stream || ::fstat(STDERR_FILENO, &status) != 0)
        return false;
    unsigned long long device = 0, inode = 0;
    return std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 &&
           device == static_cast<unsigned long long>(status.st_dev) &&
           inode == static_cast<unsigned long long>(status.st_ino);
}

void LogLines::Line(LogLevel level, std::string_view text) {
    const std::string shown = sms::VisibleText(text);
    // Before the level check, so that a warning is noted even when the least level is Error. The
    // callback gets the escaped text.
    if (static_cast<int>(level) <= static_cast<int>(LogLevel::Warning) && noted_)
        noted_(shown);
    // A higher number is less severe: with Warning (4) as the least, Info (6) is dropped.
    if (static_cast<int>(level) > static_cast<int>(least_))
        return;
    if (journal_)
        err_ << '<' << static_cast<int>(level) << '>' << shown << std::endl;
    else
        err_ << QDateTime::currentDateTime().toOffsetFromUtc(
                    QDateTime::currentDateTime().offsetFromUtc())
                    .toString(Qt::ISODateWithMs)
                    .toStdString()
             << ' ' << NameOf(level) << ' ' << shown << std::endl;
}
