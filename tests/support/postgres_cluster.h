#pragma once

// A throwaway PostgreSQL cluster for tests: initdb into a fresh temp dir, the server started
// with pg_ctl on a Unix socket in that dir alone (no TCP), stopped and removed at the end.
// As root the server runs as the user postgres, who then owns the dir. Every step has a
// deadline.
//
//   PostgresCluster cluster;
//   ASSERT_TRUE(cluster.Started()) << cluster.Error();
//   telvara --store cluster.Uri() ...
//
// The binaries are Debian's (/usr/lib/postgresql/<version>/bin), or PG_BIN_DIR's.

#include <string>

class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool Started() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // postgresql:///postgres?host=<socket dir>&user=postgres
    std::string Uri() const;
    // The server stopped (fast: its connections cut) and started again on the same socket,
    // as a database restarted under its clients.
    bool Stop();
    bool Start();
    // A new empty database in the cluster, and its URI.
    std::string NewDatabase(const std::string& name);

private:
    bool Run(const std::string& program, const std::string& arguments, int seconds);

    std::string bin_;
    std::string dir_;
    std::string error_;
    bool running_ = false;
};
