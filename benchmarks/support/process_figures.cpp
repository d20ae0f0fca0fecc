/*
 * Measures other processes from outside: CPU time and children from /proc, bytes and sends from a
 * trace file, and the exit status of a program run to its end. The /proc figures all rest on one
 * parser of the stat line, and nothing is kept between calls, so a caller takes a reading before
 * and after and subtracts. A process can end between two reads, so missing data gives an empty
 * list, 0 or -1 rather than an exception.
 */
#include "process_figures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The fields of /proc/PID/stat after the command's name: field 3 (the state) first.
std::vector<std::string> StatFields(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name stands in parentheses and may itself hold spaces or a ')', so the last one is
    // sought: "12 (a) b) S 1" leaves "S 1".
    const auto name = line.rfind(')');
    std::vector<std::string> fields;
    if (name == std::string::npos)
        return fields;
    std::istringstream rest(line.substr(name + 2));
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

// Takes the numbering of the stat line, where the list starts at 3: field 14 is at index 11. Field
// 3 is a letter, on which stoll would throw.
long long Field(const std::vector<std::string>& fields, int number) {
    const auto at = static_cast<std::size_t>(number - 3);
    return at < fields.size() ? std::stoll(fields[at]) : 0;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        // Field 4 is the parent's PID. A process that ended during the scan reads as 0 and so does
        // not match.
        if (Field(StatFields(pid), 4) == parent)
            children.push_back(pid);
    }
    return children;
}

}  // namespace

QString TelvaraProgram() {
    return QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara";
}

double TracedBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    double bytes = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The bytes begin after the second space, past the time and the direction mark, so both
        // directions count. Lines with fewer spaces, such as the empty one after the last newline,
        // are skipped.
        const int at = line.indexOf(' ', line.indexOf(' ') + 1);
        if (at < 0)
            continue;
        const QByteArray piece = line.mid(at + 1);
        // An escape is one byte on the line: "\x1A" moves on four characters and "\r" two, each
        // counted once, so "AT\r" makes 3.
        for (int i = 0; i < piece.size(); ++i, ++bytes)
            if (piece[i] == '\\')
                i += piece.mid(i + 1, 1) == "x" ? 3 : 1;
    }
    return bytes;
}

TracedSends SendsOfTrace(const QString& path) {
    QFile file(path);
    TracedSends sends;
    if (!file.open(QIODevice::ReadOnly))
        return sends;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int at = line.indexOf(' ');
        if (at < 0 || !line.mid(at + 1).startsWith("> AT+CMGS="))
            continue;
        const double time = line.left(at).toDouble();
        // The first match sets both times, so a single send has first equal to last.
        if (sends.count++ == 0)
            sends.first = time;
        sends.last = time;
    }
    return sends;
}

// User and system time in clock ticks, to be divided by sysconf(_SC_CLK_TCK) for seconds; -1 tells
// a process that is gone from one that used no time.
long long CpuTicks(pid_t pid) {
    const auto fields = StatFields(pid);
    return fields.empty() ? -1 : Field(fields, 14) + Field(fields, 15);
}

long long TreeCpuTicks(pid_t pid) {
    const auto fields = StatFields(pid);
    if (fields.empty())
        return -1;
    // cutime and cstime: the children it reaped
    long long ticks = Field(fields, 14) + Field(fields, 15) + Field(fields, 16) + Field(fields, 17);
    // Goes one level down only. A child that has ended since the scan gives -1 and is left out.
    for (const pid_t child : ChildrenOf(pid))
        if (const long long own = CpuTicks(child); own > 0)
            ticks += own;
    return ticks;
}

int ChildrenMarked(pid_t pid, const char* mark) {
    int marked = 0;
    for (const pid_t child : ChildrenOf(pid)) {
        std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline");
        const std::string line((std::istreambuf_iterator<char>(cmdline)), {});
        // The arguments are separated by NUL bytes, so a mark that spans two of them with a space
        // is not found. A child adds one at most.
        marked += line.find(mark) != std::string::npos;
    }
    return marked;
}

int RunQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is dropped; errors still reach the terminal.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Does not search PATH, so the first argument must be the program's path.
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // A program ended by a signal gives -1, as does one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
