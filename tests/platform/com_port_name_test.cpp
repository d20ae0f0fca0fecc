#include <gtest/gtest.h>

#include <cstdlib>

#include "com_port_name.h"

namespace {

TEST(ComPortName, EnvironmentNamesTheDevice) {
    setenv("TELVARA_COM12", "/dev/ttyUSB0", 1);
    EXPECT_EQ(ComPortDevice(12), "/dev/ttyUSB0");
    unsetenv("TELVARA_COM12");
}

TEST(ComPortName, ElseTheSerialDeviceOfThatNumber) {
    unsetenv("TELVARA_COM1");
    unsetenv("TELVARA_COM16");
    setenv("TELVARA_COM4", "", 1);  // empty counts as unset
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevice(4), "/dev/ttyS3");
    EXPECT_EQ(ComPortDevice(16), "/dev/ttyS15");
    unsetenv("TELVARA_COM4");
}

}  // namespace
