#pragma once

#include <optional>
#include <string>
#include <string_view>

// The device that COMn stands for: $TELVARA_COMn when set, else /dev/ttyS<n-1> on Linux;
// on Windows "COMn" as it stands.
std::string ComPortDevice(int portNumber);

// The lowest COMn that opens `device`: one whose TELVARA_COMn names it (through a link too),
// else the COMn whose default it is while TELVARA_COMn is unset. Empty when none does.
std::optional<int> ComPortReaching(const std::string& device);

// n when `name` is "COMn" (in any case) with n from 1 to 32767, else empty: a name to open as
// a device path.
std::optional<int> ComPortNamed(std::string_view name);
