/*
 * Words the failure to open a serial port and finds the group that a user would have to join. The
 * advice on the group is added only when permission was denied.
 */
#include "port_open_failure.h"

#include <grp.h>
#include <sys/stat.h>

std::string PortNameForUser(int port, const std::string& givenPath, const std::string& device) {
    if (!givenPath.empty())
        return givenPath;
    return "COM" + std::to_string(port) + " (" + device + ")";
}

std::string PortOpenFailureText(const std::string& portName, const PortOpenError& error,
                                const std::string& group) {
    if (error.InUse())
        return portName + " is in use by another program";
    std::string text = "cannot open " + portName + ": " + error.Reason();
    if (!error.PermissionDenied())
        return text;
    const std::string named = group.empty() ? "the group that owns it (usually dialout)" : group;
    return text + "; to open " + error.Device() + " you must be in " + named +
           ": sudo usermod -aG " + (group.empty() ? "dialout" : group) +
           " $USER, then log in again";
}

// Takes the group id from the device's status and looks up its name. When this comes back empty,
// PortOpenFailureText names dialout instead.
std::string DeviceGroup(const std::string& device) {
    struct stat status {};
    if (stat(device.c_str(), &status) != 0)
        return {};
    // Joining a group that may not read and write the device would not help.
    if ((status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    const group* owner = getgrgid(status.st_gid);
    return owner ? owner->gr_name : "";
}
