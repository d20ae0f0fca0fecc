#pragma once

#include <optional>
#include <string>

// Whether a gateway's process still runs, as another process on its host can tell without
// any write: its pid, and a stamp that tells it from a process that took the same pid later
// (the boot, the pid namespace, and the process's start in clock ticks after the boot).

// The name of this host, as the gateways table keeps it.
std::string ThisHost();
// The stamp of this process; empty where /proc does not tell it.
std::string ThisProcessStamp();
// Whether the process `pid` stamped `stamp` on `host` still runs; none when this process
// cannot tell: another host, another pid namespace, no stamp.
std::optional<bool> StillRuns(const std::string& host, long long pid, const std::string& stamp);
