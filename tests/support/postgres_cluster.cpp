#include "postgres_cluster.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

}  // namespace

PostgresCluster::PostgresCluster() : bin_(BinDir()) {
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
    Start();
}

bool PostgresCluster::Start() {
    running_ = Run("pg_ctl", "-D " + Quoted(dir_ + "/data") + " -l " + Quoted(dir_ + "/log") +
                                 " -w -t 30 -o " +
                                 Quoted("-c listen_addresses= -c fsync=off -k " + dir_) +
                                 " start",
                   40);
    return running_;
}

bool PostgresCluster::Stop() {
    if (running_ && Run("pg_ctl", "-D " + Quoted(dir_ + "/data") + " -w -t 20 -m fast stop", 30))
        running_ = false;
    return !running_;
}

PostgresCluster::~PostgresCluster() {
    Stop();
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
