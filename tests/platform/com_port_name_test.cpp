/*
 * Checks how COM numbers and device paths lead to each other: from a number to its device, from a
 * device back to the lowest number that opens it, and from a list's text to a number. The
 * TELVARA_COMn environment variables are the state these cases share, so each case clears the ones
 * it depends on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "com_port_name.h"
#include "test_folder.h"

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
    // The default path counts from zero, so COM4 falls back to ttyS3, one less than its number.
    EXPECT_EQ(ComPortDevice(4), "/dev/ttyS3");
    EXPECT_EQ(ComPortDevice(16), "/dev/ttyS15");
    unsetenv("TELVARA_COM4");
}

// telvara ports: the COMn that opens each device of the machine.
class ComPortReachingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These are the numbers the cases set or expect as a default; a value inherited from the
        // shell would change the answers.
        for (int n : {1, 3, 4, 5, 7}) unsetenv(("TELVARA_COM" + std::to_string(n)).c_str());
    }
    void TearDown() override { SetUp(); }
};

TEST_F(ComPortReachingTest, TheVariableThatNamesTheDevice) {
    setenv("TELVARA_COM7", "/dev/ttyUSB0", 1);
    setenv("TELVARA_COM5", "/dev/ttyUSB0", 1);
    EXPECT_EQ(ComPortReaching("/dev/ttyUSB0"), 5);  // the lowest
    EXPECT_EQ(ComPortReaching("/dev/ttyUSB1"), std::nullopt);
}

TEST_F(ComPortReachingTest, AVariableThatNamesALinkToIt) {
    const TestFolder folder;
    const auto& dir = folder.Path();
    std::ofstream(dir / "device");
    std::filesystem::create_symlink(dir / "device", dir / "link");
    setenv("TELVARA_COM4", (dir / "link").c_str(), 1);
    // The variable holds the link and the question names its target, so comparing the two texts
    // would not find the match.
    EXPECT_EQ(ComPortReaching((dir / "device").string()), 4);
}

TEST_F(ComPortReachingTest, ElseTheDefaultWhileItsVariableIsUnset) {
    EXPECT_EQ(ComPortReaching("/dev/ttyS0"), 1);
    EXPECT_EQ(ComPortReaching("/dev/ttyS2"), 3);
    setenv("TELVARA_COM3", "/dev/ttyUSB0", 1);
    EXPECT_EQ(ComPortReaching("/dev/ttyS2"), std::nullopt);  // COM3 opens another device now
    setenv("TELVARA_COM3", "", 1);                           // empty counts as unset
    EXPECT_EQ(ComPortReaching("/dev/ttyS2"), 3);
    EXPECT_EQ(ComPortReaching("/dev/ttySX"), std::nullopt);
}

// A port list's text: "COMn" is that COM port, anything else a device's path.
TEST(ComPortNamed, OnlyComAndANumberInRange) {
    EXPECT_EQ(ComPortNamed("COM7"), 7);
    EXPECT_EQ(ComPortNamed("com12"), 12);
    // 32767 is the highest number accepted; 32768 in the list below is one too many.
    EXPECT_EQ(ComPortNamed("COM32767"), 32767);
    for (const char* path : {"COM", "COM0", "COM-1", "COM7x", "COM 7", "COM32768", "XCOM7",
                             "/dev/ttyUSB0", ""})
        EXPECT_EQ(ComPortNamed(path), std::nullopt) << path;
}

}  // namespace
