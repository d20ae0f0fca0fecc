/*
 * Makes the missing folders of a path from the top down, then opens the file to create it or set
 * its mode, and closes it again, so the caller gets no descriptor to keep.
 */
#include "private_store_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MakeFolder(const std::string& folder, std::string& error) {
    if (folder.empty() || folder == "/")
        return true;
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0)
        return true;
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && !MakeFolder(folder.substr(0, slash), error))
        return false;
    // EEXIST counts as success: another process may have made the folder since lstat looked.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool PreparePrivateStoreFile(const std::string& path, std::string& error) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash), error))
        return false;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the store " + path + ": " +
                (errno == ELOOP ? std::string("it is a symlink") : std::strerror(errno));
        return false;
    }
    // The mode given to open applies only to a file it creates; this sets it on one already there.
    fchmod(fd, 0600);
    close(fd);
    return true;
}
