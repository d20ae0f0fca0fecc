// watch --exec's program: run without a shell, the text on its standard input as it stands,
// the message in its environment, and an end to every wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <iterator>

#include "message_hook.h"
#include "qt_event_pump.h"
#include "sms/hex_text.h"

namespace {

using namespace std::chrono_literals;

// Runs real programs through RunHook and checks what reached them and how their end is told. Most
// tests start a recorder program, given a directory and a mode, which leaves its input, arguments
// and environment as files there; the test reads them back once RunHook returns. RunHook waits by
// way of the Qt event pump, so timers set beforehand can fire during a run and raise the stop
// flag. HookOutcomeText turns an outcome and its command into the words the user sees.
std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators keep white space and line ends as they are. A file that does not
    // exist reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The fixture is made anew for each test, so files left by one run are not seen by another.
class Hook : public ::testing::Test {
protected:
    HookCommand Recorder(const std::string& mode, std::vector<std::string> args = {}) {
        // The recorder takes the directory and the mode first; arguments under test follow, and
        // they alone are expected in its "args" file.
        std::vector<std::string> all{dir, mode};
        all.insert(all.end(), args.begin(), args.end());
        return {HOOK_RECORDER, all, 5s, 200ms};
    }
    HookOutcome Run(const HookCommand& command, const HookInput& input = {"text", {}}) {
        return RunHook(command, input, ProgramEventPump());
    }
    std::string File(const std::string& name) const { return Slurp(dir + "/" + name); }

    QTemporaryDir temp;
    // Taken from temp, which therefore has to be declared first.
    std::string dir = temp.path().toStdString();
};

// A message of four parts with part 3 missing, the others stored at 4, 7 and 5. The indexes are in
// part order, and the environment must keep them so.
ShownMessage AMessage(std::string from, std::string text) {
    return {{4, 7, 5}, {},  "unread", std::move(from), "2024-03-09T12:36:21+01:00", std::move(text),
            4,         {3}, {},    {}, {}};
}

std::string EveryByteButNul() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop. The
    // 255 bytes are not valid UTF-8, so the text has to pass as plain bytes.
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

std::string ThousandCharacters() {
    const char* const pieces[] = {"ж", "語",       "🙂",
                                  "é", "\xD8\xB9", "€"};  // Arabic ain among them
    std::string text;
    // The pieces are 2, 3 or 4 bytes long, 16 for a round of six, so the 1000 characters come to
    // 2667 bytes.
    for (int i = 0; i < 1000; ++i) text += pieces[i % 6];
    return text;
}

struct HostileCase {
    const char* name;
    std::string text;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second Test base
// beside Hook's.
class HostileText : public Hook, public ::testing::WithParamInterface<HostileCase> {};

// The shell's own syntax in a text or a sender reaches the program as data: the canary file
// that a shell would have made is never made.
TEST_P(HostileText, ReachesTheProgramUnchanged) {
    const std::string canary = dir + "/canary";
    // The command is appended to every case, so even "Empty" carries something a shell would run.
    const std::string text = GetParam().text + "$(touch " + canary + ")";
    // Closes a double quote first, to break out if the value were pasted into a quoted command
    // line.
    const std::string from = "\"; touch " + canary + "; \"";
    const HookOutcome outcome = Run(Recorder("ok"), HookInputOf(AMessage(from, text)));
    ASSERT_EQ(outcome.end, HookEnd::Succeeded) << outcome.reason;
    EXPECT_EQ(File("stdin"), text);
    // The whole file is compared, so one variable too many fails as surely as one missing. This
    // sender has no line end or backslash, so it appears unescaped.
    EXPECT_EQ(File("env"), "TELVARA_FROM=" + from + "\nTELVARA_FROM_HEX=" + HexTextOfBytes(from) +
                               "\nTELVARA_INDEXES=4,7,5\nTELVARA_KIND=message\nTELVARA_MISSING=3\n"
                               "TELVARA_PARTS=4\nTELVARA_STATUS=unread\n"
                               "TELVARA_TIME=2024-03-09T12:36:21+01:00\n");
    EXPECT_FALSE(Exists(canary));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileText,
    ::testing::Values(HostileCase{"Quotes", "He said \"hi\" and 'bye' \\"},
                      HostileCase{"CommandSubstitution", "`touch x` $(rm -rf ~) ${HOME}"},
                      HostileCase{"QuoteAndSemicolon", "\"; reboot; echo \""},
                      HostileCase{"LinesAndTabs", "one\ntwo\r\n\tthree\n"},
                      HostileCase{"EveryByteButNul", EveryByteButNul()},
                      HostileCase{"ThousandCharactersOfUnicode", ThousandCharacters()},
                      HostileCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An alphanumeric sender may hold line ends and "=": each value stays one line of `env`,
// escaped as plain output escapes it, and the exact sender is in TELVARA_FROM_HEX.
TEST_F(Hook, EachValueIsOneLine) {
    // Unescaped, the line end would put a forged TELVARA_STATUS line into the file.
    const std::string from = "BANK\nTELVARA_STATUS=read\r\x1B\\";
    ASSERT_EQ(Run(Recorder("ok"), HookInputOf(AMessage(from, "x"))).end, HookEnd::Succeeded);
    const std::string env = File("env");
    EXPECT_NE(env.find("TELVARA_FROM=BANK\\nTELVARA_STATUS=read\\r\\e\\\\\n"), std::string::npos)
        << env;
    // The hex is made from the raw bytes: the line end is 0A, the escape character 1B and the
    // backslash 5C.
    EXPECT_NE(env.find("TELVARA_FROM_HEX=42414E4B0A54454C564152415F5354415455533D726561640D1B5C\n"),
              std::string::npos)
        << env;
    EXPECT_NE(env.find("\nTELVARA_STATUS=unread\n"), std::string::npos) << env;
    // Eight variables, eight line ends: none came in with a value.
    EXPECT_EQ(std::count(env.begin(), env.end(), '\n'), 8) << env;
}

TEST_F(Hook, ArgumentsGoAsTheyStand) {
    const std::vector<std::string> args{"$(touch " + dir + "/canary)", "a b", "*", "\"; x", ""};
    ASSERT_EQ(Run(Recorder("ok", args)).end, HookEnd::Succeeded);
    std::string expected;
    // A zero byte ends each argument, as it cannot occur inside one; the empty argument still
    // shows, as a lone zero byte.
    for (const auto& arg : args) expected += arg + '\0';
    EXPECT_EQ(File("args"), expected);
    EXPECT_FALSE(Exists(dir + "/canary"));
}

TEST_F(Hook, AReportInItsOwnVariablesAndNoneFromOutside) {
    // A report has a recipient and no sender, so this variable would show up in the file if it
    // were inherited.
    setenv("TELVARA_FROM", "+15550000000", 1);  // as an outer shell may have exported
    ShownReport report{2,
                       17,
                       "+4712345678",
                       "failed",
                       "incompatible destination",
                       0x41,
                       "2024-03-09T12:00:05+01:00",
                       "24/03/09,12:00:05+04",
                       "",
                       std::nullopt,
                       {}};
    const HookOutcome outcome = Run(Recorder("ok"), HookInputOf(report));
    // Removed before the first assertion, which may leave the test early.
    unsetenv("TELVARA_FROM");
    ASSERT_EQ(outcome.end, HookEnd::Succeeded);
    EXPECT_EQ(File("stdin"), "incompatible destination");
    // The time is the ISO form, not the modem's own notation, and the status 0x41 is written in
    // decimal, 65.
    EXPECT_EQ(File("env"),
              "TELVARA_INDEXES=2\nTELVARA_KIND=report\nTELVARA_REASON=incompatible destination\n"
              "TELVARA_RECIPIENT=+4712345678\nTELVARA_REFERENCE=17\nTELVARA_REPORT_STATUS=failed\n"
              "TELVARA_TIME=2024-03-09T12:00:05+01:00\nTELVARA_TP_STATUS=65\n");
}

struct EndCase {
    const char* name;
    const char* mode;
    HookEnd end;
    int code;
    const char* told;
};

class HowItEnded : public Hook, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HowItEnded, IsToldAndEveryWaitEnds) {
    HookCommand command = Recorder(GetParam().mode);
    // Short enough for the hanging modes to reach it quickly; it also appears in the expected text
    // as 0.3 s.
    command.timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const HookOutcome outcome = Run(command);
    EXPECT_EQ(outcome.end, GetParam().end) << HookOutcomeText(outcome, command);
    EXPECT_EQ(outcome.code, GetParam().code);
    EXPECT_EQ(HookOutcomeText(outcome, command), GetParam().told);
    // Ended well before the program would have ended by itself (10 s).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// The code is the exit status after a normal end, the signal number after a crash, and 0 after a
// timeout. A program that ignores SIGTERM must end with the same outcome as one that merely hangs.
INSTANTIATE_TEST_SUITE_P(
    Table, HowItEnded,
    ::testing::Values(EndCase{"ExitZero", "ok", HookEnd::Succeeded, 0, "exited with status 0"},
                      EndCase{"ExitThree", "exit:3", HookEnd::Failed, 3, "exited with status 3"},
                      EndCase{"Killed", "crash", HookEnd::Crashed, SIGKILL,
                              "was ended by signal 9"},
                      EndCase{"Hangs", "sleep:10000", HookEnd::TimedOut, 0,
                              "was ended after 0.3 s (--exec-timeout)"},
                      EndCase{"IgnoresTerm", "stubborn:10000", HookEnd::TimedOut, 0,
                              "was ended after 0.3 s (--exec-timeout)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hook, AProgramThatCannotStart) {
    const HookCommand command{dir + "/no-such-program", {}, 1s, 200ms};
    const HookOutcome outcome = Run(command);
    EXPECT_EQ(outcome.end, HookEnd::NotStarted);
    const std::string told = HookOutcomeText(outcome, command);
    EXPECT_TRUE(told.starts_with("could not be started (")) << told;
    // The system's own reason is passed on inside the brackets.
    EXPECT_NE(told.find("No such file"), std::string::npos) << told;
}

// The store's URL (and its password) is telvara's alone.
TEST_F(Hook, TheStoresSecretsStayOut) {
    qputenv("TELVARA_STORE", "postgresql://gw:secret@db/sms");
    const HookOutcome outcome = Run(Recorder("ok"));
    qunsetenv("TELVARA_STORE");
    ASSERT_EQ(outcome.end, HookEnd::Succeeded);
    EXPECT_EQ(File("env").find("secret"), std::string::npos) << File("env");
}

// After SIGTERM nothing new is started: what is held stays stored for the next start.
TEST_F(Hook, NotStartedOnceWatchStops) {
    const HookCommand command = Recorder("ok");
    // The stop check is true from the outset, so the outcome is NotRun and the recorder leaves no
    // "runs" file.
    const HookOutcome outcome =
        RunHook(command, {"", {}}, ProgramEventPump(), [] { return true; });
    EXPECT_EQ(outcome.end, HookEnd::NotRun);
    EXPECT_EQ(HookOutcomeText(outcome, command), "was not started: watch was stopping");
    EXPECT_FALSE(Exists(dir + "/runs"));
}

// serve's SIGTERM: the program running for the message in hand runs to its end.
TEST_F(Hook, LetFinishWhenServeStops) {
    // Runs for 300 ms with the stop raised at 50 ms, so the stop falls well inside the run.
    const HookCommand command = Recorder("sleep:300");
    bool stopping = false;
    QTimer::singleShot(50ms, [&] { stopping = true; });
    const HookOutcome outcome = RunHook(command, {"", {}}, ProgramEventPump(),
                                        [&] { return stopping; }, OnStop::LetItFinish);
    // Shows that the stop did come before the program ended; otherwise the success below would
    // prove nothing.
    EXPECT_TRUE(stopping);
    EXPECT_EQ(outcome.end, HookEnd::Succeeded);
}

TEST_F(Hook, EndedWhenWatchStops) {
    const HookCommand command = Recorder("sleep:10000");
    bool stopping = false;
    QTimer::singleShot(100ms, [&] { stopping = true; });  // as SIGINT reaches watch's loop
    const auto start = std::chrono::steady_clock::now();
    // Without the last argument of the test above, a stop ends the running program.
    const HookOutcome outcome =
        RunHook(command, {"", {}}, ProgramEventPump(), [&] { return stopping; });
    EXPECT_EQ(outcome.end, HookEnd::Stopped);
    EXPECT_EQ(HookOutcomeText(outcome, command), "was ended as watch stopped");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);  // not the 5 s timeout
}

// A program that reads none of a long text: its end is all that counts.
TEST_F(Hook, AProgramThatLeavesItsInputUnread) {
    const HookCommand command{"/bin/true", {}, 5s, 200ms};
    // 1 MiB is more than a pipe holds by default, so the write cannot finish before the program
    // exits; the broken pipe must not turn its status 0 into a failure.
    EXPECT_EQ(Run(command, {std::string(1 << 20, 'x'), {}}).end, HookEnd::Succeeded);
}

// telvara's standard output is for scripts: the program's output goes to its standard error.
TEST_F(Hook, TheProgramsOutputGoesToStandardError) {
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    // Keeps the real streams, since dup2 below replaces descriptors 1 and 2 themselves, which a
    // child process inherits.
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    const HookOutcome outcome = Run(Recorder("say"));
    // Put back before the checks, so that their messages reach the real streams and not the files.
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    EXPECT_EQ(outcome.end, HookEnd::Succeeded);
    EXPECT_EQ(Slurp(out), "");
    // The recorder's standard output and standard error both arrive here, in that order.
    EXPECT_EQ(Slurp(err), "outerr");
}

}  // namespace
