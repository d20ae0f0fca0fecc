#pragma once

// A throwaway PostgreSQL cluster for tests: initdb into a fresh temp dir, the server started
// as a child of the test on a Unix socket in that dir alone (no TCP), stopped and removed at
// the end; it stops too when the test's process ends without that (a crash, a kill).
// As root the server runs as the user postgres, who then owns the dir. Every step has a
// deadline. Make it in the test's main thread: the server ends with the thread that made it.
//
//   PostgresCluster cluster;
//   ASSERT_TRUE(cluster.Started()) << cluster.Error();
//   telvara --store cluster.Uri() ...
//
// The binaries are Debian's (/usr/lib/postgresql/<version>/bin), or PG_BIN_DIR's.

#include <sys/types.h>
#include <string>

class PostgresCluster {
public:
    // Off: commits are not flushed to the disk (fast tests). On: as a real server, for the
    // benchmarks that measure what a durable database costs.
    enum class Fsync { Off, On };
    explicit PostgresCluster(Fsync fsync = Fsync::Off);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool Started() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // postgresql:///postgres?host=<socket dir>&user=postgres
    std::string Uri() const;
    // The server stopped (fast: its connections cut) and started again on the same socket,
    // as a database restarted under its clients.
    bool Stop() {
        StopServer();
        return server_ < 0;
    }
    bool Start() {
        StartServer();
        return server_ > 0;
    }
    // A new empty database in the cluster, and its URI.
    std::string NewDatabase(const std::string& name);
    // The server's process (its backends are its children); -1 while it is stopped.
    pid_t ServerPid() const { return server_; }

private:
    bool Run(const std::string& program, const std::string& arguments, int seconds);
    void StartServer();
    void StopServer();

    std::string bin_;
    std::string dir_;
    std::string error_;
    Fsync fsync_;
    pid_t server_ = -1;
};
