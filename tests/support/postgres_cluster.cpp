#include "postgres_cluster.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string BinDir() {
    if (const char* given = std::getenv("PG_BIN_DIR"); given && *given)
        return given;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ignored))
        if (fs::exists(entry.path() / "bin" / "pg_ctl"))
            return (entry.path() / "bin").string();
    return {};
}

// A word for sh, in single quotes.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The status line of postmaster.pid (its eighth) says "ready" once connections are taken.
bool ServerReady(const std::string& dataDir) {
    std::ifstream pidFile(dataDir + "/postmaster.pid");
    std::string line;
    for (int n = 0; n < 8 && std::getline(pidFile, line); ++n) {
    }
    return line.starts_with("ready");
}

// Waits for a child to end, up to `seconds`; true when it was reaped.
bool Reap(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

}  // namespace

PostgresCluster::PostgresCluster(Fsync fsync) : bin_(BinDir()), fsync_(fsync) {
    if (bin_.empty()) {
        error_ = "no PostgreSQL server (Debian: postgresql) in /usr/lib/postgresql";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "telvara-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error_ = std::string("cannot make a temp dir: ") + std::strerror(errno);
        return;
    }
    dir_ = pattern;
    if (geteuid() == 0) {
        // The server refuses to run as root: it runs as postgres, in a dir of its own.
        const passwd* postgres = getpwnam("postgres");
        if (!postgres || chown(dir_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
            error_ = "as root the cluster needs the user postgres";
            return;
        }
    }
    chmod(dir_.c_str(), 0700);
    if (!Run("initdb", "-D " + Quoted(dir_ + "/data") +
                           " -U postgres --auth=trust --no-sync -E UTF8 --locale=C.UTF-8",
             60))
        return;
    StartServer();
}

// The server is a child of the test, not a daemon: the kernel ends it when the test's process
// ends, however that ends (a crash, a kill at its time limit), so none is left running.
void PostgresCluster::StartServer() {
    const std::string data = dir_ + "/data";
    const std::string postgres = bin_ + "/postgres";
    const std::string log = dir_ + "/log";
    const passwd* owner = geteuid() == 0 ? getpwnam("postgres") : nullptr;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        if (owner && (setgroups(0, nullptr) != 0 || setgid(owner->pw_gid) != 0 ||
                      setuid(owner->pw_uid) != 0))
            _exit(126);
        // After the change of user, which clears it: an immediate shutdown when the test ends.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        if (getppid() != parent)
            _exit(1);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        const char* fsync = fsync_ == Fsync::On ? "fsync=on" : "fsync=off";
        execl(postgres.c_str(), "postgres", "-D", data.c_str(), "-c", "listen_addresses=", "-c",
              fsync, "-k", dir_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) {
        error_ = std::string("cannot start the server: ") + std::strerror(errno);
        return;
    }
    server_ = child;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ServerReady(data)) {
        if (waitpid(server_, nullptr, WNOHANG) == server_ ||
            std::chrono::steady_clock::now() >= end) {
            if (waitpid(server_, nullptr, WNOHANG) == 0)
                StopServer();
            server_ = -1;
            std::ifstream said(log);
            error_ = "the server did not start: " +
                     std::string(std::istreambuf_iterator<char>(said), {});
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A fast shutdown, then an immediate one, then a kill, each with its deadline. Only the live
// child is signalled.
void PostgresCluster::StopServer() {
    for (const auto& [signal, seconds] : {std::pair{SIGINT, 20}, {SIGQUIT, 5}, {SIGKILL, 5}}) {
        if (server_ <= 0 || waitpid(server_, nullptr, WNOHANG) != 0)
            break;
        kill(server_, signal);
        if (Reap(server_, seconds))
            break;
    }
    server_ = -1;
}

PostgresCluster::~PostgresCluster() {
    StopServer();
    if (!dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

std::string PostgresCluster::Uri() const {
    return "postgresql:///postgres?host=" + dir_ + "&user=postgres";
}

std::string PostgresCluster::NewDatabase(const std::string& name) {
    if (!Run("psql", "-h " + Quoted(dir_) + " -U postgres -d postgres -q -c " +
                         Quoted("CREATE DATABASE " + name),
             20))
        return {};
    return "postgresql:///" + name + "?host=" + dir_ + "&user=postgres";
}

// Runs a program of the server's folder through sh (as postgres when root), bounded by
// timeout(1); false, with what it said in the error, when it failed.
bool PostgresCluster::Run(const std::string& program, const std::string& arguments,
                          int seconds) {
    const std::string out = dir_ + "/" + program + ".out";
    std::string command = "timeout -k 5 " + std::to_string(seconds) + " " +
                          Quoted(bin_ + "/" + program) + " " + arguments;
    if (geteuid() == 0)
        command = "runuser -u postgres -- sh -c " + Quoted(command);
    command += " >" + Quoted(out) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    if (status == 0)
        return true;
    std::string said;
    if (FILE* file = std::fopen(out.c_str(), "r")) {
        char buffer[2048];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        said.assign(buffer, n);
        std::fclose(file);
    }
    error_ = program + " failed (" + std::to_string(WEXITSTATUS(status)) + "): " + said;
    return false;
}
