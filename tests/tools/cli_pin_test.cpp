// The SIM PIN on the command line: reading it unseen, and the answers about it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "cli_pin.h"
#include "secret_input.h"

namespace {

// Checks the PIN's form, the parsing of a modem's PIN answers, and the reading of a secret line
// from a file descriptor. The reading is tried on both kinds of input: a pipe, where nothing is
// prompted, and a pseudo-terminal, where the prompt appears and the echo is turned off and on
// again. The terminal test needs a second thread, because the read blocks until the test has typed
// the line on the master side.
TEST(Pin, FourToEightDigits) {
    EXPECT_TRUE(IsPin("1234"));
    EXPECT_TRUE(IsPin("12345678"));
    EXPECT_FALSE(IsPin("123"));
    EXPECT_FALSE(IsPin("123456789"));
    EXPECT_FALSE(IsPin("12a4"));
    // Five characters is an allowed length, so it is the quote that is refused.
    EXPECT_FALSE(IsPin("1234\""));
}

// Without the prefix or a value there is no state, and without a number no count. Of two numbers
// the first is taken: "2,3" gives 2.
TEST(Pin, StatesAndRetriesAsModemsWriteThem) {
    EXPECT_EQ(PinState("+CPIN: READY\r\n"), "READY");
    EXPECT_EQ(PinState("+CPIN:SIM PIN\r\n"), "SIM PIN");
    EXPECT_EQ(PinState("+CPIN: \"SIM PUK\"\r\n"), "SIM PUK");
    EXPECT_EQ(PinState("+CPIN: \r\n"), std::nullopt);
    EXPECT_EQ(PinState("READY\r\n"), std::nullopt);
    EXPECT_EQ(PinRetries("+CPINR: SIM PIN,2,3\r\n"), 2);
    EXPECT_EQ(PinRetries("+CPINR: \"SIM PIN\", 1, 3\r\n"), 1);
    EXPECT_EQ(PinRetries("+CPINR: SIM PIN\r\n"), std::nullopt);
    EXPECT_EQ(PinRetries("+CPINR: SIM PIN,x,3\r\n"), std::nullopt);
}

// A pipe whose read end holds `input`.
int PipeWith(const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // EXPECT rather than ASSERT, which may stand only in functions returning void.
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the writing end closed, the reader meets the end of input after the last byte;
    // otherwise NoLineEnd and NoInput would wait for ever. The caller closes the returned end.
    close(fds[1]);
    return fds[0];
}

struct LineCase {
    const char* name;
    std::string input;
    std::optional<std::string> line;
};

class SecretLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(SecretLines, FromAPipe) {
    const int fd = PipeWith(GetParam().input);
    ASSERT_GE(fd, 0);
    std::ostringstream prompt;
    EXPECT_EQ(ReadSecretLine(fd, prompt, "PIN: ", 8), GetParam().line);
    EXPECT_EQ(prompt.str(), "");  // no prompt where nobody types
    close(fd);
}

// An empty line is an empty string, while no input at all is nullopt. Nine digits exceed the limit
// of 8 and give nullopt, not the first eight.
INSTANTIATE_TEST_SUITE_P(Table, SecretLines,
                         ::testing::Values(LineCase{"Line", "1234\n", "1234"},
                                           LineCase{"NoLineEnd", "1234", "1234"},
                                           LineCase{"CrLf", "1234\r\n", "1234"},
                                           LineCase{"OnlyTheFirstLine", "1234\n5678\n", "1234"},
                                           LineCase{"EmptyLine", "\n", ""},
                                           LineCase{"NoInput", "", std::nullopt},
                                           LineCase{"Longest", "12345678\n", "12345678"},
                                           LineCase{"TooLong", "123456789\n", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SecretLine, ATerminalDoesNotEchoItAndGetsItsEchoBack) {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::ostringstream prompt;
    std::optional<std::string> line;
    std::thread reader([&] { line = ReadSecretLine(slave, prompt, "PIN: ", 8); });
    // The PIN is typed once the echo is off, as a user types it after the prompt.
    termios settings{};
    // Bounds the wait, so an echo that stays on fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tcgetattr(slave, &settings) == 0 && (settings.c_lflag & ECHO) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(write(master, "4321\n", 5), 5);
    reader.join();
    EXPECT_EQ(line, "4321");
    // The user's own line end is not echoed either, so one is written after the prompt.
    EXPECT_EQ(prompt.str(), "PIN: \n");
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_TRUE(settings.c_lflag & ECHO);
    // With nothing echoed a blocking read would wait; this way it returns -1, taken below as an
    // empty string.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char echoed[64];
    const ssize_t n = read(master, echoed, sizeof echoed);
    EXPECT_EQ(std::string(echoed, n > 0 ? n : 0).find("4321"), std::string::npos);
    close(slave);
    close(master);
}

}  // namespace
