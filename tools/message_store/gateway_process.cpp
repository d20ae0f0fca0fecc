/*
 * Tells a running process from a later one under the same pid. ThisProcessStamp joins the boot id,
 * the pid namespace and the start ticks with blanks; none of the three holds a blank itself, so
 * StillRuns can split the text again and compare each part with what the system says now. A part
 * that cannot be read makes the whole stamp empty, and an empty stamp gets no answer.
 */
#include "gateway_process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// "pid:[4026531836]"
std::string PidNamespace() {
    char link[64] = {};
    const ssize_t length = readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
}

// Field 22 of /proc/PID/stat (proc(5)): counted after the command's closing parenthesis,
// since the command itself may hold blanks and parentheses.
std::string StartTicks(long long pid) {
    const std::string stat = FirstLine("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The first word after the parenthesis is field 3, so the count starts there and the twentieth
    // word is field 22.
    for (int number = 3; number <= 22 && fields >> field; ++number)
        if (number == 22)
            return field;
    return {};
}

struct Stamp {
    std::string boot;
    std::string space;
    std::string start;
};

std::optional<Stamp> StampOf(const std::string& text) {
    std::istringstream words(text);
    Stamp stamp;
    if (!(words >> stamp.boot >> stamp.space >> stamp.start))
        return std::nullopt;
    return stamp;
}

std::string StampText(const std::string& boot, const std::string& space,
                      const std::string& start) {
    if (boot.empty() || space.empty() || start.empty())
        return {};
    return boot + " " + space + " " + start;
}

}  // namespace

std::string ThisHost() {
    char host[256] = {};
    // The last byte is held back and stays zero, so even a name cut short is terminated.
    gethostname(host, sizeof host - 1);
    return host;
}

std::string ThisProcessStamp() {
    return StampText(FirstLine("/proc/sys/kernel/random/boot_id"), PidNamespace(),
                     StartTicks(getpid()));
}

std::optional<bool> StillRuns(const std::string& host, long long pid, const std::string& text) {
    const auto stamp = StampOf(text);
    // The pid check also guards kill below, which takes 0 or a negative number as a group of
    // processes.
    if (!stamp || pid <= 0 || host != ThisHost() || stamp->space != PidNamespace())
        return std::nullopt;
    const std::string boot = FirstLine("/proc/sys/kernel/random/boot_id");
    if (boot.empty())
        return std::nullopt;
    if (boot != stamp->boot)
        return false;  // the host started again since: its processes with it
    // A live process with another start time has only taken over the pid, so the answer is false.
    const std::string start = StartTicks(pid);
    if (!start.empty())
        return start == stamp->start;
    // No /proc entry: none, or one hidden from us (hidepid), which signals tell apart.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
