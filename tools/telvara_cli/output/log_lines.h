#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// The levels of the gateway's log, valued as syslog's priorities, which the journal takes.
enum class LogLevel { Error = 3, Warning = 4, Info = 6, Debug = 7 };

// error, warning, info or debug; none for another word.
std::optional<LogLevel> LogLevelNamed(std::string_view name);

// The lines of a long-running telvara (serve) on stderr, one per event: the time in ISO 8601
// with its zone, the level and the text, which names the ids it concerns
// ("2026-12-26T10:42:05.123+01:00 warning outgoing 4: ..."). Under systemd, whose journal
// keeps the time itself, stderr is the journal's stream (JOURNAL_STREAM names it) and a line
// is the level as the journal's priority prefix and the text ("<4>outgoing 4: ...").
class LogLines {
public:
    LogLines(std::ostream& err, LogLevel least, bool journal);

    // stderr is the stream that $JOURNAL_STREAM names (its device and inode).
    static bool ToJournal();

    void SetLevel(LogLevel least) { least_ = least; }
    // A line, unless below the least level; texts are shown escaped, never run.
    void Line(LogLevel level, std::string_view text);
    // Called with the text of each error and warning line, whatever the least level (the
    // gateway keeps its last one in the store).
    void OnProblem(std::function<void(const std::string&)> noted) { noted_ = std::move(noted); }

private:
    std::ostream& err_;
    LogLevel least_;
    bool journal_;
    std::function<void(const std::string&)> noted_;
};
