// serve --config FILE: its settings become options put before the command line's own, so that
// those win; a line that does not read is named with its file and line.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "cli_arguments.h"
#include "serve_config.h"

namespace {

// Follows settings from a configuration file to the finished request. Write puts the text on disk,
// WithServeConfig turns it into arguments joined with the given ones, and ParseCliArguments reads
// the result; Parsed runs the last two steps for cases that must succeed. Tests of failure call
// WithServeConfig directly and look for the message it leaves in error.
class ServeConfig : public ::testing::Test {
protected:
    // The name is the same on each call, so a second Write in a test replaces the text behind a
    // path returned earlier.
    std::string Write(const std::string& text) {
        const std::string path = dir.path().toStdString() + "/serve.conf";
        std::ofstream(path) << text;
        return path;
    }
    // These checks are EXPECT because gtest's ASSERT returns without a value and so does not
    // compile in a function that returns one. The fallbacks let the test run on after a failure,
    // with the bare arguments or an empty request.
    CliRequest Parsed(const std::vector<std::string>& args) {
        std::string error;
        const auto joined = WithServeConfig(args, error);
        EXPECT_TRUE(joined) << error;
        const CliParse parse = ParseCliArguments(joined.value_or(args));
        EXPECT_TRUE(parse.request) << parse.error;
        return parse.request.value_or(CliRequest{});
    }
    QTemporaryDir dir;
};

TEST_F(ServeConfig, HoldsWhatTheOptionsHoldAndTheOptionsWin) {
    const std::string path = Write(
        "# the gateway of the office\n"
        "port = /dev/ttyUSB0\n"
        "store = /var/lib/telvara-serve/messages.sqlite\n"
        "retries = 4   # temporary refusals\n"
        "retry-pause = 30\n"
        "\n"
        "parts-wait = 90\n"
        "deny = +1900, +1976\n"
        "exec-reports = yes\n"
        "exec = /usr/local/bin/sms-to-mail admin@example.org\n");
    const CliRequest fromFile = Parsed({"serve", "--config", path});
    EXPECT_EQ(fromFile.device, "/dev/ttyUSB0");
    EXPECT_EQ(fromFile.store, "/var/lib/telvara-serve/messages.sqlite");
    EXPECT_EQ(fromFile.retries, 4);
    EXPECT_EQ(fromFile.retryPause, 30);
    EXPECT_EQ(fromFile.partsWait, 90);
    // One deny line gives two entries: the value is split at the comma and the space after it is
    // dropped.
    EXPECT_EQ(fromFile.deny, (std::vector<std::string>{"+1900", "+1976"}));
    EXPECT_TRUE(fromFile.execReports);
    EXPECT_EQ(fromFile.exec,
              (std::vector<std::string>{"/usr/local/bin/sms-to-mail", "admin@example.org"}));
    EXPECT_EQ(fromFile.configFile, path);

    // The port stands before the command word and the rest after it; both places must win over the
    // file.
    const CliRequest given = Parsed({"--port", "/dev/ttyACM0", "serve", "--config", path,
                                     "--retries", "1", "--exec", "--", "/bin/true"});
    EXPECT_EQ(given.device, "/dev/ttyACM0");
    EXPECT_EQ(given.retries, 1);
    EXPECT_EQ(given.retryPause, 30) << "what the command line leaves out comes from the file";
    EXPECT_EQ(given.exec, std::vector<std::string>{"/bin/true"});
}

TEST_F(ServeConfig, ALineThatDoesNotReadIsNamed) {
    // Lines are counted from 1, so the misspelt key after a good first line is reported at
    // serve.conf:2.
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"retries = 2\nretires = 3\n", "serve.conf:2: unknown key \"retires\""},
        {"port /dev/ttyUSB0\n", "serve.conf:1: not a key = value line"},
        {"store =\n", "serve.conf:1: store has no value"},
        {"exec-reports = maybe\n", "exec-reports is yes or no"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WithServeConfig({"serve", "--config", Write(c.text)}, error)) << c.text;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(WithServeConfig({"serve", "--config", dir.path().toStdString() + "/none"}, error));
    EXPECT_NE(error.find("cannot read the configuration file"), std::string::npos) << error;
    // a bad value is the option's own usage error
    const auto joined = WithServeConfig({"serve", "--config", Write("retries = 99\n")}, error);
    // Joining succeeds because the key is known. The value 99 is judged only when the options are
    // parsed, so the message names --retries and not a line of the file.
    ASSERT_TRUE(joined);
    EXPECT_EQ(ParseCliArguments(*joined).error, "bad value for --retries: 99");
}

// One file for every gateway, then one instance's own (which may not be there): a key of the
// later file wins, and the options win over both.
TEST_F(ServeConfig, AnInstancesFileComesAfterTheSharedOne) {
    const std::string shared = Write("retries = 4\nretry-pause = 30\nparts-wait = 90\n");
    const std::string own = dir.path().toStdString() + "/ttyUSB1.conf";
    std::ofstream(own) << "retries = 6\nexec = /usr/local/bin/office-mail\n";
    // Three layers meet here: retries is 4 then 6, so 6; retry-pause is only in the shared file,
    // so 30; parts-wait is 90 there but 20 on the command line, so 20.
    const CliRequest both =
        Parsed({"serve", "--config", shared, "--config-if-present", own, "--parts-wait", "20"});
    EXPECT_EQ(both.retries, 6);
    EXPECT_EQ(both.retryPause, 30);
    EXPECT_EQ(both.partsWait, 20);
    EXPECT_EQ(both.exec, std::vector<std::string>{"/usr/local/bin/office-mail"});
    // The request keeps the path given with --config, even though the instance's file was read
    // after it.
    EXPECT_EQ(both.configFile, shared);

    const std::string none = dir.path().toStdString() + "/ttyUSB2.conf";
    const CliRequest sharedAlone = Parsed({"serve", "--config", shared, "--config-if-present", none});
    EXPECT_EQ(sharedAlone.retries, 4);
    EXPECT_TRUE(sharedAlone.exec.empty());
    // --config names a file that must be there, however many follow
    std::string error;
    // The readable file that follows does not make up for the missing one, and the message names
    // the missing one.
    EXPECT_FALSE(WithServeConfig({"serve", "--config", none, "--config", shared}, error));
    EXPECT_NE(error.find("cannot read the configuration file " + none), std::string::npos) << error;
    // one instance's file that does not read is named as the shared one would be
    std::ofstream(own) << "retires = 6\n";
    // Only absence is forgiven by --config-if-present; once the file exists, a bad line in it is
    // an error.
    EXPECT_FALSE(WithServeConfig({"serve", "--config", shared, "--config-if-present", own}, error));
    EXPECT_NE(error.find("ttyUSB1.conf:1: unknown key \"retires\""), std::string::npos) << error;
}

TEST_F(ServeConfig, OtherCommandsAreAsGiven) {
    std::string error;
    // The word serve counts only as the command. In the second list it is part of what send is
    // given, in the third the value of --store, so finding it anywhere in the arguments would not
    // do. Each list must come back unchanged, with its --config left alone.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--config", "x"},
          std::vector<std::string>{"send", "555", "serve", "--config", "x"},
          std::vector<std::string>{"--store", "serve", "outbox", "--config", "x"}})
        EXPECT_EQ(WithServeConfig(args, error), args);
}

}  // namespace
