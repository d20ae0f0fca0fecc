#pragma once

#include <string>

// The device that COMn stands for: $TELVARA_COMn when set, else /dev/ttyS<n-1> on Linux;
// on Windows "COMn" as it stands.
std::string ComPortDevice(int portNumber);
