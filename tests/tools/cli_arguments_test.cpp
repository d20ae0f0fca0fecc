// The command line of telvara: what is taken, what is a usage error.
#include <gtest/gtest.h>

#include "cli_arguments.h"

namespace {

std::vector<std::string> Words(std::initializer_list<const char*> words) {
    return {words.begin(), words.end()};
}

TEST(CliArguments, PortAsComNumberOrDevice) {
    auto parse = ParseCliArguments(Words({"--port", "COM4", "signal"}));
    ASSERT_TRUE(parse.request);
    EXPECT_EQ(parse.request->port, 4);
    EXPECT_TRUE(parse.request->device.empty());
    parse = ParseCliArguments(Words({"--port", "7", "signal"}));
    EXPECT_EQ(parse.request->port, 7);
    parse = ParseCliArguments(Words({"--port", "/dev/ttyUSB0", "signal"}));
    EXPECT_EQ(parse.request->device, "/dev/ttyUSB0");
    parse = ParseCliArguments(Words({"signal"}));
    EXPECT_EQ(parse.request->port, 1);
}

TEST(CliArguments, CommandArgumentsAndFlags) {
    auto parse = ParseCliArguments(Words({"--timeout", "2.5", "read", "12", "--hex"}));
    ASSERT_TRUE(parse.request);
    EXPECT_EQ(parse.request->command, "read");
    EXPECT_EQ(parse.request->args, Words({"12"}));
    EXPECT_TRUE(parse.request->hex);
    EXPECT_DOUBLE_EQ(*parse.request->timeout, 2.5);
    parse = ParseCliArguments(Words({"clock", "--set", "07/04/30,12:00:00"}));
    ASSERT_TRUE(parse.request);
    EXPECT_TRUE(parse.request->set);
    EXPECT_EQ(parse.request->args.size(), 1u);
    parse = ParseCliArguments(Words({"at", "AT+CGMI", "1"}));
    ASSERT_TRUE(parse.request);
    EXPECT_EQ(parse.request->args, Words({"AT+CGMI", "1"}));
}

struct UsageErrorCase {
    const char* name;
    std::vector<std::string> words;
};

class CliUsageErrors : public ::testing::TestWithParam<UsageErrorCase> {};

TEST_P(CliUsageErrors, AreRefusedWithAReason) {
    const auto parse = ParseCliArguments(GetParam().words);
    EXPECT_FALSE(parse.request);
    EXPECT_TRUE(parse.help.empty());
    EXPECT_FALSE(parse.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliUsageErrors,
    ::testing::Values(UsageErrorCase{"NoCommand", {}},
                      UsageErrorCase{"UnknownCommand", {"frobnicate"}},
                      UsageErrorCase{"UnknownOption", {"--verbose", "info"}},
                      UsageErrorCase{"PortWithoutValue", {"--port"}},
                      UsageErrorCase{"PortZero", {"--port", "COM0", "info"}},
                      UsageErrorCase{"PortNotANumber", {"--port", "COMX", "info"}},
                      UsageErrorCase{"TimeoutNotANumber", {"--timeout", "soon", "info"}},
                      UsageErrorCase{"TimeoutNegative", {"--timeout", "-1", "info"}},
                      UsageErrorCase{"ReadWithoutIndex", {"read"}},
                      UsageErrorCase{"SendWithoutText", {"send", "5551230002"}},
                      UsageErrorCase{"InfoWithArgument", {"info", "extra"}},
                      UsageErrorCase{"ClockValueWithoutSet", {"clock", "07/04/30,12:00:00"}},
                      UsageErrorCase{"FlagOfAnotherCommand", {"delete", "3", "--hex"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliArguments, HelpOnEveryLevel) {
    EXPECT_NE(ParseCliArguments(Words({"--help"})).help.find("Usage: telvara"), std::string::npos);
    for (const char* command : {"info", "signal", "list", "read", "delete", "send", "send-hex7",
                                "send-pdu", "clock", "watch", "at"}) {
        const auto parse = ParseCliArguments(Words({command, "--help"}));
        EXPECT_FALSE(parse.request) << command;
        EXPECT_NE(parse.help.find(std::string("telvara ") + command), std::string::npos) << command;
        EXPECT_NE(GeneralUsage().find(std::string("telvara ") + command), std::string::npos);
    }
}

}  // namespace
