#pragma once

#include <optional>
#include <string>

// The device that COMn stands for: $TELVARA_COMn when set, else /dev/ttyS<n-1> on Linux;
// on Windows "COMn" as it stands.
std::string ComPortDevice(int portNumber);

// The lowest COMn that opens `device`: one whose TELVARA_COMn names it (through a link too),
// else the COMn whose default it is while TELVARA_COMn is unset. Empty when none does.
std::optional<int> ComPortReaching(const std::string& device);
