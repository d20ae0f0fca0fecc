// A program that opens the port while the modem is still sending the answer of the program
// before it (a listing cut short by `telvara list | head`) gets its own answers all the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "simulated_modem.h"

namespace {

using std::chrono::milliseconds;

// A program that writes `command`, reads the first piece of the answer and ends.
std::string AskAndGo(const std::string& device, const std::string& command) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return {};
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    std::string got;
    char buffer[512];
    pollfd readable{fd, POLLIN, 0};
    if (write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size()) &&
        poll(&readable, 1, 2000) > 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        got.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    close(fd);
    return got;
}

constexpr int kStored = 255;

TEST(OpeningAfterACutListing, EveryAnswerIsTheCommandsOwn) {
    ModemSimOptions options;
    options.number = "5551230001";
    for (int i = 1; i <= kStored; ++i)
        options.messages += MessageBlock("5551230002", "Stored message number " +
                                                           std::to_string(i) +
                                                           ", long enough to fill the line");
    ModemSim sim(options, 1);
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // Another program asks for the whole listing, reads its start and goes.
    const std::string start = AskAndGo(sim.LinkPath(), "AT+CMGL=\"ALL\"\r");
    ASSERT_NE(start.find("+CMGL: 1,"), std::string::npos) << start;
    auto mm = MakeDriver();
    ASSERT_TRUE(ConnectQuietly(*mm, 1));
    std::string manufacturer, model, subscriber;
    EXPECT_TRUE(mm->GetManufacturerID(manufacturer));
    EXPECT_EQ(manufacturer, "Telvara Wireless");
    EXPECT_TRUE(mm->GetModelID(model));
    EXPECT_EQ(model, "TW-100");
    EXPECT_TRUE(mm->GetSubscriberNumber(subscriber));
    EXPECT_EQ(subscriber, "5551230001");
    EXPECT_EQ(ListAll(*mm, milliseconds(300)).size(), static_cast<std::size_t>(kStored));
}

}  // namespace
