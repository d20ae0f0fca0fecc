#pragma once

#include <string>

// One program on a port at a time, so that two never interleave their commands on one modem.
// QSerialPort takes a lock file named after the path it was given and sets TIOCEXCL; but a
// lock file under another name of the same device (a symlink, /dev/serial/by-id/...) does not
// see that one, and TIOCEXCL does not stop root. An flock on the open device does both, and
// ends with the program that holds it, however it ends.

// Takes the open device for this program alone; false when another program holds it.
bool HoldExclusively(int descriptor);
// Whether this user may read and write the device. After QSerialPort refused with a permission
// error, true means that the lock of another program refused, not the device's rights.
bool MayOpenDevice(const std::string& device);
// Why a device that is not there cannot be opened ("No such file or directory"), or empty.
// Asked first, so that QSerialPort takes no lock file in the machine's lock folder for it.
std::string DeviceMissing(const std::string& device);
