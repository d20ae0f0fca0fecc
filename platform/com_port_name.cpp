#include "com_port_name.h"

#include <cstdlib>

std::string ComPortDevice(int portNumber) {
    const std::string name = "TELVARA_COM" + std::to_string(portNumber);
    if (const char* device = std::getenv(name.c_str()); device && *device)
        return device;
#ifdef _WIN32
    return "COM" + std::to_string(portNumber);
#else
    return "/dev/ttyS" + std::to_string(portNumber - 1);
#endif
}
