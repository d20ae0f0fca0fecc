// The command line of telvara: what is taken, what is a usage error.
#include <gtest/gtest.h>

#include "cli_arguments.h"
#include "cli_checks.h"
#include "cli_output.h"

namespace {

// Also builds the expected args in the tests, so that one comparison covers their count, order and
// text.
std::vector<std::string> Words(std::initializer_list<const char*> words) {
    return {words.begin(), words.end()};
}

// The value of --port ends in one of two fields: COM4 and a bare 7 give the number in port, while
// a path such as /dev/ttyUSB0 is kept as it stands in device. Without the option the port is 1.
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

// Options with their values and bare flags are taken out of the words, the command is kept apart,
// and what remains goes to args in the order given. A switch that the command line does not name
// must stay off, which the negative checks hold.
TEST(CliArguments, CommandArgumentsAndFlags) {
    auto parse = ParseCliArguments(Words({"--timeout", "2.5", "read", "12", "--hex"}));
    ASSERT_TRUE(parse.request);
    EXPECT_EQ(parse.request->command, "read");
    EXPECT_EQ(parse.request->args, Words({"12"}));
    EXPECT_TRUE(parse.request->hex);
    EXPECT_DOUBLE_EQ(*parse.request->timeout, 2.5);
    parse = ParseCliArguments(Words({"clock", "--set", "07/04/30,12:00:00"}));
    ASSERT_TRUE(parse.request);
    // --set is a bare switch: the clock value after it is not stored with it but remains the one
    // word of args.
    EXPECT_TRUE(parse.request->set);
    EXPECT_EQ(parse.request->args.size(), 1u);
    parse = ParseCliArguments(Words({"at", "AT+CGMI", "1"}));
    ASSERT_TRUE(parse.request);
    EXPECT_EQ(parse.request->args, Words({"AT+CGMI", "1"}));
    // Each flag sets its own switch, wherever it stands among the arguments.
    parse = ParseCliArguments(Words({"send", "5551230002", "--dry-run", "Hi"}));
    ASSERT_TRUE(parse.request);
    EXPECT_TRUE(parse.request->dryRun);
    EXPECT_EQ(parse.request->args, Words({"5551230002", "Hi"}));
    EXPECT_FALSE(parse.request->pdu || parse.request->hex || parse.request->enter);
    parse = ParseCliArguments(Words({"watch", "--pdu"}));
    EXPECT_TRUE(parse.request->pdu && !parse.request->hex);
    parse = ParseCliArguments(Words({"pin", "--enter"}));
    EXPECT_TRUE(parse.request->enter && !parse.request->set);
}

// What telvara does with its arguments before any port opens: go on to the port (kRuns), or
// exit at once with help (0) or a usage error (2).
constexpr int kRuns = -1;

// One row of the table: the words after the program's name and the outcome they must give, which
// is kRuns or an exit status. name becomes the end of the test's name, so it has to be unique in
// the table and made of letters, digits or underscores.
struct StartCase {
    const char* name;
    std::vector<std::string> words;
    int status;
};

class CliStartStatus : public ::testing::TestWithParam<StartCase> {};

// Runs one row through StartCli, which gives either a request or a status with its texts. Only
// usage errors have their texts checked: err must begin with the program's name and out must be
// empty, so that a complaint is not mixed into the output.
TEST_P(CliStartStatus, IsKnownBeforeAnyPortOpens) {
    const CliStart start = StartCli(GetParam().words);
    // A request counts as kRuns whatever status holds, so one comparison covers all three
    // outcomes; -1 cannot collide with the exit statuses 0 and 2.
    EXPECT_EQ(start.request ? kRuns : start.status, GetParam().status) << start.err;
    if (GetParam().status == kExitUsage) {
        EXPECT_TRUE(start.err.starts_with("telvara: ")) << start.err;
        EXPECT_TRUE(start.out.empty());
    }
}

// 160 characters of the GSM default alphabet fill one SMS; with one more 'a' the text has to be
// split into parts.
const std::string kLongestText(160, 'a');

// Many rows sit on either side of a limit: 3600 and 3600.5 for --timeout, 32767 and 32768 for an
// index, 48 and 49 for the line count of at. A text may take 255 parts of 153 characters, so 255 *
// 153 = 39015 characters run and 39016 are refused. For send-hex7 two hex digits make one septet:
// 320 digits are 160 septets, 322 are 161. In SendNotUtf8 the byte C3 announces a continuation
// byte, which '(' is not. The lambda at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, CliStartStatus,
    ::testing::Values(
        StartCase{"NoCommand", {}, kExitUsage},
        StartCase{"UnknownCommand", {"frobnicate"}, kExitUsage},
        StartCase{"UnknownOption", {"--verbose", "info"}, kExitUsage},
        StartCase{"PortWithoutValue", {"--port"}, kExitUsage},
        StartCase{"PortZero", {"--port", "COM0", "info"}, kExitUsage},
        StartCase{"PortNotANumber", {"--port", "COMX", "info"}, kExitUsage},
        StartCase{"TimeoutNotANumber", {"--timeout", "soon", "info"}, kExitUsage},
        StartCase{"TimeoutNegative", {"--timeout", "-1", "info"}, kExitUsage},
        StartCase{"TimeoutZero", {"--timeout", "0", "info"}, kExitUsage},
        StartCase{"TimeoutNotANumberAtAll", {"--timeout", "nan", "info"}, kExitUsage},
        StartCase{"TimeoutInfinite", {"--timeout", "inf", "info"}, kExitUsage},
        StartCase{"TimeoutOverAnHour", {"--timeout", "3600.5", "info"}, kExitUsage},
        StartCase{"TimeoutSmall", {"--timeout", "0.001", "info"}, kRuns},
        StartCase{"TimeoutAnHour", {"--timeout", "3600", "info"}, kRuns},
        StartCase{"TraceWithoutFile", {"info", "--trace"}, kExitUsage},
        StartCase{"TraceFile", {"--trace", "dialogue.txt", "info"}, kRuns},
        StartCase{"ReadWithoutIndex", {"read"}, kExitUsage},
        StartCase{"ReadIndexZero", {"read", "0"}, kRuns},
        StartCase{"DeleteIndexZero", {"delete", "0"}, kRuns},
        StartCase{"ReadHighestIndex", {"read", "32767"}, kRuns},
        StartCase{"ReadIndexOverTheDriversRange", {"read", "32768"}, kExitUsage},
        StartCase{"DeleteIndexOver16Bits", {"delete", "65536"}, kExitUsage},
        StartCase{"DeleteNegativeIndex", {"delete", "-1"}, kExitUsage},
        StartCase{"ReadIndexNotANumber", {"read", "x"}, kExitUsage},
        StartCase{"AtMostLines", {"at", "AT+CGMI", "48"}, kRuns},
        StartCase{"AtOneLineOverTheBound", {"at", "AT+CGMI", "49"}, kExitUsage},
        StartCase{"SendWithoutText", {"send", "5551230002"}, kExitUsage},
        StartCase{"SendLongestText", {"send", "5551230002", kLongestText}, kRuns},
        StartCase{"SendLongTextInParts", {"send", "5551230002", kLongestText + "a"}, kRuns},
        StartCase{"SendMostParts", {"send", "5551230002", std::string(255 * 153, 'a')}, kRuns},
        StartCase{"SendTooManyParts",
                  {"send", "5551230002", std::string(255 * 153 + 1, 'a')},
                  kExitUsage},
        StartCase{"SendNotUtf8", {"send", "5551230002", "\xC3("}, kExitUsage},
        StartCase{"SendNumberTooLong", {"send", std::string(21, '5'), "Hi"}, kExitUsage},
        StartCase{"DryRun", {"send", "--dry-run", "5551230002", "Hi"}, kRuns},
        StartCase{
            "DryRunOfAnotherCommand", {"send-pdu", "--dry-run", "5551230002", "AB"}, kExitUsage},
        StartCase{"ListPdu", {"list", "--pdu"}, kRuns},
        StartCase{"ReadPdu", {"read", "3", "--pdu"}, kRuns},
        StartCase{"WatchPdu", {"watch", "--pdu"}, kRuns},
        StartCase{"HexAndPdu", {"list", "--hex", "--pdu"}, kExitUsage},
        StartCase{"Pin", {"pin"}, kRuns}, StartCase{"PinEnter", {"pin", "--enter"}, kRuns},
        StartCase{"PinInTheArguments", {"pin", "--enter", "1234"}, kExitUsage},
        StartCase{"SendHex7Longest", {"send-hex7", "5551230002", std::string(320, '4')}, kRuns},
        StartCase{"SendHex7OneSeptetTooMany",
                  {"send-hex7", "5551230002", std::string(322, '4')},
                  kExitUsage},
        StartCase{"InfoWithArgument", {"info", "extra"}, kExitUsage},
        StartCase{"Ports", {"ports"}, kRuns},
        StartCase{"PortsWithArgument", {"ports", "all"}, kExitUsage},
        StartCase{"ClockValueWithoutSet", {"clock", "07/04/30,12:00:00"}, kExitUsage},
        StartCase{"ClockSet", {"clock", "--set", "07/04/30,12:00:00+04"}, kRuns},
        StartCase{"ClockNotAClock", {"clock", "--set", "yesterday"}, kExitUsage},
        StartCase{
            "CommandInClock",
            {"clock", "--set", "24/01/01,00:00:00+00\";+CMGD=1,4;+CCLK=\"24/01/01,00:00:00+00"},
            kExitUsage},
        StartCase{"FlagOfAnotherCommand", {"delete", "3", "--hex"}, kExitUsage},
        StartCase{"StorageInAnyCase", {"list", "--storage", "me"}, kRuns},
        StartCase{"StorageWithoutName", {"watch", "--storage"}, kExitUsage},
        StartCase{"StorageNotOneOfTheFour", {"read", "1", "--storage", "BM"}, kExitUsage},
        StartCase{"StorageOfACommandWithout", {"send", "555", "Hi", "--storage", "SM"}, kExitUsage},
        StartCase{"StorageWithArgument", {"storage", "SM"}, kExitUsage},
        StartCase{"RetriesTen", {"send-pdu", "5551230002", "00", "--retries", "10"}, kRuns},
        StartCase{"RetriesNegative", {"send", "555", "Hi", "--retries", "-1"}, kExitUsage},
        StartCase{"RetriesOfACommandWithout", {"list", "--retries", "1"}, kExitUsage},
        StartCase{"RetryPauseZero", {"send", "555", "Hi", "--retry-pause", "0"}, kExitUsage},
        StartCase{"CentreNumberWithoutSet", {"smsc", "+15550000000"}, kExitUsage},
        StartCase{"CentreSetNational", {"smsc", "--set", "0170760000"}, kRuns},
        StartCase{"CentreOfTwentyOneDigits", {"smsc", "--set", std::string(21, '1')}, kExitUsage},
        StartCase{"UssdWithoutCode", {"ussd"}, kExitUsage},
        StartCase{"UssdCodeWithALetter", {"ussd", "*100#A"}, kExitUsage},
        StartCase{"UssdCode", {"ussd", "#100#"}, kRuns}, StartCase{"Help", {"--help"}, kExitDone},
        StartCase{"CommandHelp", {"--port", "3", "list", "--help"}, kExitDone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliArguments, OptionsOfACommand) {
    // The two options stand among the arguments, each with its value; args must come out as the
    // number and the text alone.
    auto parse =
        ParseCliArguments(Words({"send", "--retries", "3", "+1555", "Hi", "--retry-pause", "0.5"}));
    ASSERT_TRUE(parse.request);
    EXPECT_EQ(parse.request->args, Words({"+1555", "Hi"}));
    EXPECT_EQ(parse.request->retries, 3);
    EXPECT_DOUBLE_EQ(parse.request->retryPause, 0.5);
    parse = ParseCliArguments(Words({"watch", "--storage", "Mt"}));
    ASSERT_TRUE(parse.request);
    // Mixed case is accepted and the name is stored in capitals, so Mt becomes MT.
    EXPECT_EQ(parse.request->storage, "MT");
    parse = ParseCliArguments(Words({"smsc", "--set", "+15550000000"}));
    ASSERT_TRUE(parse.request);
    EXPECT_TRUE(parse.request->set);
    EXPECT_EQ(parse.request->args, Words({"+15550000000"}));
}

// A help request is a result of its own: request stays empty and help holds the text. The commands
// are listed by hand, so a new one is covered once it is added here.
TEST(CliArguments, HelpOnEveryLevel) {
    EXPECT_NE(ParseCliArguments(Words({"--help"})).help.find("Usage: telvara"), std::string::npos);
    for (const char* command :
         {"info", "ports", "signal", "list", "read", "delete", "send", "send-hex7", "send-pdu",
          "clock", "watch", "pin", "at", "storage", "smsc", "ussd"}) {
        const auto parse = ParseCliArguments(Words({command, "--help"}));
        EXPECT_FALSE(parse.request) << command;
        EXPECT_NE(parse.help.find(std::string("telvara ") + command), std::string::npos) << command;
        EXPECT_NE(GeneralUsage().find(std::string("telvara ") + command), std::string::npos);
    }
}

}  // namespace

namespace {

// words is a whole command line with the command first. It must not be empty, as the failure
// messages use front() and back().
struct ReadingModeCase {
    std::vector<std::string> words;
    bool pdu;  // read in PDU mode; else the text-mode dialogue
};

// list, read and watch are exact by default; --text and --hex ask for text mode.
TEST(CliArguments, ListReadAndWatchReadInPduModeUnlessTextModeIsAskedFor) {
    // The row without a flag pins the default of each command; the rows with --text or --hex pin
    // the way out of it.
    const ReadingModeCase cases[] = {
        {{"list"}, true},          {{"read", "3"}, true},           {{"watch"}, true},
        {{"list", "--pdu"}, true}, {{"list", "--text"}, false},     {{"list", "--hex"}, false},
        {{"read", "3", "--hex"}, false}, {{"watch", "--text"}, false}, {{"read", "3", "--text"}, false},
    };
    for (const auto& c : cases) {
        const CliParse parse = ParseCliArguments(c.words);
        // A row that does not parse ends the whole test here, since the next line dereferences
        // request; a wrong mode is only reported and the loop goes on.
        ASSERT_TRUE(parse.request) << c.words.front() << ": " << parse.error;
        EXPECT_EQ(parse.request->pdu, c.pdu) << c.words.back();
    }
    // Text mode cannot be combined with --pdu, nor with a program that watch runs through --exec.
    // Both rows have a second word, which the failure message needs.
    for (const auto& refused : std::vector<std::vector<std::string>>{
             {"list", "--text", "--pdu"}, {"watch", "--text", "--exec", "--", "/bin/cat"}})
        EXPECT_FALSE(ParseCliArguments(refused).request) << refused[1];
}

}  // namespace
