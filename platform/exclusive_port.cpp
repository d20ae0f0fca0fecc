#include "exclusive_port.h"

#ifndef _WIN32
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

bool HoldExclusively(int descriptor) {
#ifdef _WIN32
    (void)descriptor;
    return true;  // Windows opens a COM port for one program alone
#else
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // A device that takes no locks at all is used as it is.
    return result == 0 || errno != EWOULDBLOCK;
#endif
}

bool MayOpenDevice(const std::string& device) {
#ifdef _WIN32
    (void)device;
    return true;
#else
    return access(device.c_str(), R_OK | W_OK) == 0;
#endif
}

std::string DeviceMissing(const std::string& device) {
#ifdef _WIN32
    (void)device;
    return {};
#else
    struct stat status {};
    return stat(device.c_str(), &status) != 0 && errno == ENOENT ? std::strerror(ENOENT)
                                                                 : std::string();
#endif
}
