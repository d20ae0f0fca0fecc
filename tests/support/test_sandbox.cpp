// Runs one test program in a temporary folder of its own, so that two test runs on one machine
// never meet in the temporary folder:
//
//   test_sandbox SECONDS PROGRAM [ARGUMENTS...]
//
// TMPDIR (and GoogleTest's TEST_TMPDIR) name a fresh folder under the TMPDIR it was given, and
// the XDG folders of state, settings, data and cache are in it, so that what the programs keep
// between runs is the test's own too; the folder is removed when the program has ended, however it ended. The program runs in a process
// group of its own; when SECONDS are up it is stopped, group and all (SIGTERM, then SIGKILL),
// so set SECONDS a little under CTest's limit: the folder still goes. SIGINT and SIGTERM sent
// to the sandbox are passed on to the group. The exit status is the program's (128 + the
// signal when a signal ended it). A serial port opened under the folder has its lock in the
// machine's lock folder, named after the device's path; a program killed while it held one
// leaves it there, so what names a path under the folder goes with the folder.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace {

namespace fs = std::filesystem;
constexpr int kKillGraceSeconds = 5;
constexpr auto kLeftoverDeadline = std::chrono::seconds(10);

std::string MakeFolder() {
    const char* given = std::getenv("TMPDIR");
    const fs::path parent = given && *given ? fs::path(given) : fs::path("/tmp");
    std::string pattern = (parent / "telvara-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    // Traversable by others: a PostgreSQL test server runs as postgres under it when root.
    chmod(pattern.c_str(), 0711);
    return pattern;
}

int StatusOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

// Waits for one of `signals`, at most `seconds`; the signal, or 0 at the end.
int NextSignal(const sigset_t& signals, long seconds) {
    const timespec timeout{seconds, 0};
    for (;;) {
        const int got = sigtimedwait(&signals, nullptr, &timeout);
        if (got > 0)
            return got;
        if (errno == EAGAIN)
            return 0;
    }
}

// The child's status once it ended; it is stopped when `seconds` are up.
int Supervise(pid_t child, const sigset_t& signals, long seconds, const char* program) {
    std::time_t end = std::time(nullptr) + seconds;
    bool stopping = false;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return stopping ? 1 : StatusOf(status);
        const long left = static_cast<long>(end - std::time(nullptr));
        const int got = left > 0 ? NextSignal(signals, left) : 0;
        if (got == SIGCHLD)
            continue;
        if (got == SIGINT || got == SIGTERM) {
            kill(-child, got);
            continue;
        }
        // Time is up. The child has not been reaped, so its group is still ours to signal.
        if (!stopping)
            std::fprintf(stderr, "test_sandbox: %s ran out of its %ld seconds; stopped\n",
                         program, seconds);
        kill(-child, stopping ? SIGKILL : SIGTERM);
        stopping = true;
        end = std::time(nullptr) + kKillGraceSeconds;
    }
}

// What the program started in its group (a simulator, a database server) may still be
// ending when the program has gone, and writing in the folder: the folder goes once they have.
// Only waited for, never signalled: they are no children of the sandbox.
void WaitForTheGroup(pid_t group) {
    const auto end = std::chrono::steady_clock::now() + kLeftoverDeadline;
    while (kill(-group, 0) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The lock folders a serial port's lock may be in, and the name its lock has there: the
// device's path with each '/' as '_', after "LCK..".
void RemoveLocksUnder(const std::string& folder) {
    std::string prefix = "LCK.." + folder;
    for (char& c : prefix)
        if (c == '/')
            c = '_';
    for (const char* place : {"/var/lock", "/run/lock", "/var/spool/locks", "/var/spool/uucp"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(place, error)) {
            const std::string name = entry.path().filename().string();
            if (name.compare(0, prefix.size(), prefix) == 0 &&
                (name.size() == prefix.size() || name[prefix.size()] == '_'))
                fs::remove(entry.path(), error);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::atol(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: test_sandbox SECONDS PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const long seconds = std::atol(argv[1]);
    const std::string folder = MakeFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "test_sandbox: cannot make a temporary folder: %s\n",
                     std::strerror(errno));
        return 1;
    }
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("TEST_TMPDIR", folder.c_str(), 1);
    for (const auto& [variable, name] : {std::pair{"XDG_STATE_HOME", "state"},
                                         {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_DATA_HOME", "data"},
                                         {"XDG_CACHE_HOME", "cache"}})
        setenv(variable, (folder + "/" + name).c_str(), 1);

    sigset_t signals, previous;
    sigemptyset(&signals);
    for (const int signal : {SIGCHLD, SIGINT, SIGTERM}) sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, &previous);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "test_sandbox: cannot run %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 1;
    if (child < 0) {
        std::fprintf(stderr, "test_sandbox: cannot start %s: %s\n", argv[2], std::strerror(errno));
    } else {
        setpgid(child, child);  // also here, so that no signal finds the group missing
        status = Supervise(child, signals, seconds, argv[2]);
        WaitForTheGroup(child);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    RemoveLocksUnder(folder);
    return status;
}
