#include "holder_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace holder_lock {

namespace {

constexpr char kEndingMark[] = " ending";
constexpr int kStepMs = 20;
constexpr int kSayEndingMs = 1000;

std::string Text(int fd) {
    char text[64] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void Write(int fd, const std::string& text) {
    static_cast<void>(ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) > 0);
}

bool Locked(int fd) {
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool Ending(int fd) {
    return Text(fd).ends_with(kEndingMark);
}

// Waits for a holder that says it is ending to let go. One told to end a moment ago may not
// have said so yet (a script's "kill PID; modem-sim ..."): it is given kSayEndingMs first.
bool LockedOnceEnded(int fd, const std::function<void(const std::string&)>& waiting) {
    for (int waited = 0; !Ending(fd); waited += kStepMs) {
        if (waited >= kSayEndingMs)
            return false;
        poll(nullptr, 0, kStepMs);
        if (Locked(fd))
            return true;
    }
    if (waiting)
        waiting(HolderOf(fd));
    for (int waited = 0; waited < kEndingWaitMs; waited += kStepMs) {
        poll(nullptr, 0, kStepMs);
        if (Locked(fd))
            return true;
    }
    return false;
}

}  // namespace

bool Take(int fd, const std::function<void(const std::string&)>& waiting) {
    if (!Locked(fd) && !LockedOnceEnded(fd, waiting))
        return false;
    // One that died left its pid behind: the file is this one's now.
    Write(fd, std::to_string(getpid()));
    return true;
}

std::string HolderOf(int fd) {
    const std::string text = Text(fd);
    return text.substr(0, text.find(' '));
}

void MarkEnding(int fd) {
    Write(fd, std::to_string(getpid()) + kEndingMark);
}

Taken TakeFile(const std::string& path, const std::function<void(const std::string&)>& waiting) {
    constexpr int kTries = 10;
    for (int tried = 0; tried < kTries; ++tried) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return {-1, {}, errno};
        if (!Take(fd, waiting)) {
            Taken held{-1, HolderOf(fd), 0};
            close(fd);
            return held;
        }
        struct stat locked {}, atPath {};
        if (fstat(fd, &locked) == 0 && stat(path.c_str(), &atPath) == 0 &&
            locked.st_dev == atPath.st_dev && locked.st_ino == atPath.st_ino)
            return {fd, {}, 0};
        close(fd);  // removed by the one that ended: the file at the path now
    }
    return {-1, {}, EAGAIN};
}

}  // namespace holder_lock
