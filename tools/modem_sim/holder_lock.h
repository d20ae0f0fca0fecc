#pragma once

#include <functional>
#include <string>

// A lock file that names the simulator holding it by its pid (for another one's error); the
// lock ends with the process, however it ends. A holder that is ending says so after its pid,
// and one that wants the lock meanwhile waits for it instead of being refused.
namespace holder_lock {

// How long a holder that is ending is waited for.
inline constexpr int kEndingWaitMs = 5000;

// Takes the lock on `fd` and writes this process's pid into the file; while its holder says
// it is ending, waits for it up to kEndingWaitMs, after telling `waiting` the holder's pid.
// A holder that does not say so within a second is running: false then, as when the one
// that is ending holds it still.
bool Take(int fd, const std::function<void(const std::string& pid)>& waiting = {});
// The pid of the holder the file names; empty when it names none.
std::string HolderOf(int fd);
// This holder is ending: one that wants the lock waits for it.
void MarkEnding(int fd);

// The lock file at `path`, made when there is none, taken as Take does. A holder may remove
// the file as it ends: a lock taken on a file no longer at the path is let go and the new
// file taken instead.
struct Taken {
    int fd = -1;         // the file, locked; -1: not taken
    std::string holder;  // ... held by this pid (empty when it names none)
    int error = 0;       // ... or not opened: errno
};
Taken TakeFile(const std::string& path,
               const std::function<void(const std::string& pid)>& waiting = {});

}  // namespace holder_lock
