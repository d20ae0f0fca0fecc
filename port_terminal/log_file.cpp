/*
 * Keeps an append-only log file open behind one descriptor, where -1 stands for closed. Opening
 * checks the new file completely before it replaces the old one, so a refusal leaves the current
 * log running. Writing pushes the whole text out and, on failure, closes the file before throwing.
 */
#include "log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t kPrivate = 0600;

std::string Refusal(const std::string& path, int error) {
    const std::string reason = error == ELOOP   ? "it is a symbolic link"
                               : error == ENXIO ? "it is not a plain file"
                                                : std::strerror(error);
    return "Cannot keep the log in " + path + ": " + reason;
}

}  // namespace

LogFile::~LogFile() {
    Close();
}

void LogFile::Open(const std::string& path) {
    // Non-blocking: a FIFO at the path would hold the window in open() until a reader comes.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          kPrivate);
    // O_NOFOLLOW turns a symlink at the path's last part into ELOOP, and O_NONBLOCK turns a FIFO
    // without a reader into ENXIO; Refusal words both.
    if (fd < 0)
        throw LogFileError(Refusal(path, errno));
    // The checks use the descriptor, not the path, so they hold for the very file that will be
    // written even if the path is replaced meanwhile.
    struct stat status {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    else if ((status.st_mode & 0777) != kPrivate && ::fchmod(fd, kPrivate) != 0)
        error = errno;  // a file of another user's stays as it is: refused
    else if (::fcntl(fd, F_SETFL, O_APPEND) != 0)
        error = errno;  // a plain file's writes block as usual
    if (error != 0) {
        ::close(fd);
        throw LogFileError(error == EINVAL ? "Cannot keep the log in " + path +
                                                 ": it is not a plain file"
                                           : Refusal(path, error));
    }
    Close();
    fd_ = fd;
    path_ = path;
}

void LogFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second Close, such as the destructor's, do nothing.
    fd_ = -1;
}

// Text given while no file is open is dropped silently. A write may take only part of the text, so
// the loop goes on with the rest.
void LogFile::Write(std::string_view text) {
    while (fd_ >= 0 && !text.empty()) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Taken before Close, which may change errno.
            const std::string reason = written < 0 ? std::strerror(errno) : "nothing written";
            Close();
            throw LogFileError("Writing the log to " + path_ + " failed: " + reason);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}
