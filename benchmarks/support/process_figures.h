#pragma once

// What the benchmarks that run telvara read of the programs they run: the bytes of a trace,
// its sends, and a process's CPU time from /proc.

#include <sys/types.h>

#include <QString>
#include <string>
#include <vector>

// The telvara of the build (TELVARA_BIN_DIR).
QString TelvaraProgram();

// The bytes of a trace (--trace FILE), both ways: each line "<seconds> <dir> <escaped bytes>".
double TracedBytes(const QString& path);

// The sends in a trace: how many AT+CMGS were written, and when the first and the last were
// (seconds from the trace's start).
struct TracedSends {
    int count = 0;
    double first = 0;
    double last = 0;
    // Messages a second while it was sending (from its first send to its last).
    double PerSecond() const { return last > first ? (count - 1) / (last - first) : 0; }
};
TracedSends SendsOfTrace(const QString& path);

// utime + stime of a process, in clock ticks; -1 when it is gone.
long long CpuTicks(pid_t pid);
// The same for a process and every child it has, live or ended and reaped (a server whose
// connections come and go).
long long TreeCpuTicks(pid_t pid);
// Its live children whose command line holds `mark` (a PostgreSQL server's client
// connections: "[local]").
int ChildrenMarked(pid_t pid, const char* mark);

// Runs a program (args[0], a path) to its end with its output thrown away; its exit status,
// -1 when it did not start or did not exit.
int RunQuietly(const std::vector<std::string>& args);
