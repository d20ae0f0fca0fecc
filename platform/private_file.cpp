/*
 * Makes folders, checks places, and opens or replaces files meant for their owner alone, reporting
 * a refusal through `error` and a false or -1 result. The public functions share no state and do
 * not call each other, so the caller combines them: the folder has to exist before IsPrivatePlace
 * can approve a path in it, and opening or replacing a file does not check the folder's mode.
 */
#include "private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

std::string Failure(const std::string& path, int code) {
    if (code == ELOOP)
        return path + ": it is a symbolic link, which is not followed";
    return path + ": " + std::strerror(code);
}

// "trace" gives ".", "/trace" gives "/" and "/a/trace" gives "/a".
std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take only part of the bytes, so the loop goes on with the rest; a call interrupted by
// a signal is made again.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool MakePrivateFolder(const std::string& folder, std::string& error) {
    // Each prefix that ends at a slash or at the end is made in turn: "/a/b" makes "/a", then
    // "/a/b". Starting at 1 skips the leading slash.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
            error = Failure(part, errno);
            return false;
        }
    }
    // EEXIST also comes back for a plain file of that name, so the result is checked here. stat
    // follows links: a link to a folder is accepted.
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        error = Failure(folder, errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = Failure(folder, ENOTDIR);
        return false;
    }
    return true;
}

bool IsPrivatePlace(const std::string& path, std::string& error) {
    const std::string folder = ParentOf(path);
    struct stat place {};
    if (::stat(folder.c_str(), &place) != 0) {
        error = Failure(folder, errno);
        return false;
    }
    // Only the write bits of group and others count: 0755 passes here, 0775 and 1777 go on to the
    // check of the file itself.
    if ((place.st_mode & 0022) == 0)
        return true;
    struct stat file {};
    // lstat looks at the name itself, so a symbolic link fails the regular-file test even when its
    // target would pass.
    if (::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
        file.st_uid == ::geteuid() && (file.st_mode & 0077) == 0)
        return true;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(place.st_mode & 07777));
    error = path + ": the folder " + folder + " may be written by others (mode " + mode +
            "), so only a file of yours that is already there and private (0600) is used in it; "
            "choose a folder of your own";
    return false;
}

int OpenPrivateFile(const std::string& path, int flags, std::string& error) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
    if (fd < 0) {
        error = Failure(path, errno);
        return -1;
    }
    struct stat status {};
    // The rights are changed through the descriptor, so they apply to the file that was opened
    // even if the name now leads elsewhere. The mask keeps the owner's bits: 0644 becomes 0600.
    // Other owners' files and devices are left as they are.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & 0077) != 0 && ::fchmod(fd, status.st_mode & 0700) != 0) {
        error = Failure(path, errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReplacePrivateFile(const std::string& path, std::string_view contents, std::string& error) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        error = Failure(path, ELOOP);
        return false;
    }
    // The new file lies in the same folder because rename cannot cross file systems. mkstemp
    // writes the real name into this string, which rename and unlink then use.
    std::string temporary = ParentOf(path) + "/.new-XXXXXX";
    const int fd = ::mkstemp(temporary.data());  // 0600, O_EXCL
    if (fd < 0) {
        error = Failure(path, errno);
        return false;
    }
    // The contents are synced before the rename, so that the name is not switched to data that has
    // yet to reach the disk.
    const bool written = WriteAll(fd, contents) && ::fsync(fd) == 0;
    // close may change errno, so the reason of a failed write is saved first.
    const int code = errno;
    // close stands first so that it runs in every case; rename is reached only when all before it
    // succeeded, and until then the old file stays untouched.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Failure(path, written ? errno : code);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
