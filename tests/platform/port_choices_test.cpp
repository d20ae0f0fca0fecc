/*
 * Checks which serial devices a port list offers besides its COM items, and under which name.
 * Choices feeds PortChoices a made-up device list and a by-id folder, so the machine's real ports
 * play no part. The TELVARA_COMn variables still come from the process, so they are cleared around
 * each case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "port_choices.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

// A fake machine: devices as plain files in a folder, and a by-id folder of links to some.
class PortChoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearVariables();
        fs::create_directories(root_ / "by-id");
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0"}) std::ofstream(root_ / name);
        // Only ttyUSB0 gets a by-id link; the other two devices have to appear under their paths.
        fs::create_symlink(root_ / "ttyUSB0", root_ / "by-id" / "usb-Acme_Modem_42-if00-port0");
    }
    void TearDown() override { ClearVariables(); }
    static void ClearVariables() {
        // Runs past COM16 because a case sets COM20 to show that numbers beyond the list hide
        // nothing.
        for (int n = 1; n <= 20; ++n) unsetenv(("TELVARA_COM" + std::to_string(n)).c_str());
    }
    std::string Device(const char* name) const { return (root_ / name).string(); }

    std::vector<PortChoice> Choices(std::vector<SerialPortDescription> devices) const {
        PortChoiceSources sources;
        sources.devices = [devices] { return devices; };
        sources.byIdFolder = root_ / "by-id";
        return PortChoices(sources);
    }

    // Declared before root_, whose initialiser asks it for the path.
    TestFolder folder_;
    fs::path root_ = folder_.Path();
};

SerialPortDescription Port(std::string device, std::string description = "") {
    SerialPortDescription port;
    port.device = std::move(device);
    port.description = std::move(description);
    return port;
}

std::vector<std::string> Names(const std::vector<PortChoice>& choices) {
    std::vector<std::string> names;
    for (const auto& choice : choices) names.push_back(choice.name);
    return names;
}

TEST_F(PortChoicesTest, ByIdNameWhereThereIsOneElseThePathWithTheDescription) {
    const auto choices = Choices({Port(Device("ttyUSB0"), "Acme modem"), Port(Device("ttyACM0"), "CDC")});
    ASSERT_EQ(choices.size(), 2u);  // sorted by name: the by-id folder comes first here
    EXPECT_EQ(choices[0].name, (root_ / "by-id" / "usb-Acme_Modem_42-if00-port0").string());
    EXPECT_EQ(choices[0].device, Device("ttyUSB0"));
    EXPECT_EQ(choices[0].description, "Acme modem");
    EXPECT_EQ(choices[1].name, Device("ttyACM0"));
    EXPECT_EQ(choices[1].device, Device("ttyACM0"));
    EXPECT_EQ(choices[1].description, "CDC");
}

TEST_F(PortChoicesTest, LeavesOutWhatAComItemOpens) {
    // COM5 names the by-id link, not ttyUSB0 itself, so the device is left out only if the link is
    // followed.
    setenv("TELVARA_COM5", (root_ / "by-id" / "usb-Acme_Modem_42-if00-port0").c_str(), 1);
    setenv("TELVARA_COM7", Device("ttyUSB1").c_str(), 1);
    setenv("TELVARA_COM20", Device("ttyACM0").c_str(), 1);  // beyond COM16: not in the list
    const auto choices = Choices({Port("/dev/ttyS0"), Port("/dev/ttyS15"),
                                  Port("/dev/ttyS16"),  // COM17's default
                                  Port(Device("ttyUSB0")), Port(Device("ttyUSB1")),
                                  Port(Device("ttyACM0"))});
    // Of the six devices, ttyS0 and ttyS15 are the defaults of COM1 and COM16, while ttyUSB0 and
    // ttyUSB1 are reached by COM5 and COM7. That leaves the two whose COM numbers, 17 and 20, lie
    // beyond the list.
    EXPECT_EQ(Names(choices), (std::vector<std::string>{"/dev/ttyS16", Device("ttyACM0")}));
}

TEST_F(PortChoicesTest, ADefaultDeviceOfferedWhenItsComNamesAnother) {
    // With COM1 leading to ttyUSB1, no COM item opens ttyS0, so it must be offered by its path.
    setenv("TELVARA_COM1", Device("ttyUSB1").c_str(), 1);
    EXPECT_EQ(Names(Choices({Port("/dev/ttyS0")})), (std::vector<std::string>{"/dev/ttyS0"}));
}

TEST_F(PortChoicesTest, NoByIdFolderNoDevices) {
    PortChoiceSources sources;
    sources.devices = [] { return std::vector<SerialPortDescription>{}; };
    sources.byIdFolder = root_ / "missing";
    EXPECT_TRUE(PortChoices(sources).empty());
    // Here the by-id folder exists but has no link to this device, so the path serves as its name.
    EXPECT_EQ(Names(Choices({Port(Device("ttyUSB1"))})), (std::vector<std::string>{Device("ttyUSB1")}));
}

}  // namespace
