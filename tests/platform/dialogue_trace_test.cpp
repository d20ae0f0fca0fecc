// The trace of the dialogue: how bytes are written in it, and the decorator that feeds it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "dialogue_trace.h"
#include "fake_serial_port.h"
#include "observed_serial_port_control.h"
#include "test_folder.h"

namespace {

// The name becomes the test's suffix, and bytes is a std::string so that a case can hold a NUL.
struct EscapeCase {
    const char* name;
    std::string bytes;
    const char* shown;
};

class TraceEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TraceEscapes, ShowEveryByteOnOneLine) {
    EXPECT_EQ(TraceEscaped(GetParam().bytes), GetParam().shown);
}

// The Backslash row keeps the notation unambiguous: the four typed characters \x1a come out with a
// doubled backslash, while the single byte 0x1A comes out as \x1a. The NUL row passes its length
// of 2, since a plain literal would end at the first byte.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceEscapes,
    ::testing::Values(EscapeCase{"Command", "AT+CMGF=1\r", "AT+CMGF=1\\r"},
                      EscapeCase{"Answer", "\r\nOK\r\n", "\\r\\nOK\\r\\n"},
                      EscapeCase{"CtrlZAndEscape", "Hi\x1A\x1B", "Hi\\x1a\\x1b"},
                      EscapeCase{"NulAndDelete", std::string("\0\x7F", 2), "\\x00\\x7f"},
                      EscapeCase{"EightBit", "K\xC3\xB6ln", "K\\xc3\\xb6ln"},
                      EscapeCase{"Backslash", "a\\x1a", "a\\\\x1a"},
                      EscapeCase{"Prompt", "\r\n> ", "\\r\\n> "}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers each write with OK.
class AnsweringPort : public FakeSerialPort {
    // The answer is delivered from inside the write, so a case can check what was received right
    // after Output, without pumping events.
    void Written(const std::string&) override { Deliver("\r\nOK\r\n"); }
};

class TraceFile : public ::testing::Test {
protected:
    // Reads the file afresh at each call, also while a trace is still open, so a line must have
    // reached the file by the time the traced call returns.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream file(path_);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }
    TestFolder folder_;
    std::string path_ = folder_.File("trace.txt");
};

TEST_F(TraceFile, OneLinePerPieceWithItsTimeAndDirection) {
    std::string error;
    auto trace = DialogueTrace::Open(path_, error);
    ASSERT_TRUE(trace) << error;
    auto fake = std::make_unique<AnsweringPort>();
    // The control takes ownership of the port; this pointer lets the case make a later opening
    // fail.
    AnsweringPort* port = fake.get();
    ObservedSerialPortControl control(std::move(fake), trace);
    std::string received;
    control.OnComm([&] { received += control.Input(); });
    control.PortOpen(true);
    control.Output("AT\r");
    EXPECT_EQ(received, "\r\nOK\r\n");
    EXPECT_EQ(control.Input(), "");  // nothing waiting: no line
    port->refuseOpen = true;
    control.PortOpen(false);
    EXPECT_THROW(control.PortOpen(true), SerialPortError);  // told, and raised on
    const auto lines = Lines();
    // One line each for the write, the answer and the refused opening. The successful opening, the
    // closing and the empty read leave none.
    ASSERT_EQ(lines.size(), 3u);
    // Seconds, a dot, six decimals and a blank. The time differs from run to run, so the
    // comparisons below start at the first blank.
    const std::regex stamp(R"(^[0-9]+\.[0-9]{6} )");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    EXPECT_EQ(lines[0].substr(lines[0].find(' ')), " > AT\\r");
    EXPECT_EQ(lines[1].substr(lines[1].find(' ')), " < \\r\\nOK\\r\\n");
    EXPECT_EQ(lines[2].substr(lines[2].find(' ')), " ! Port not found");
}

TEST_F(TraceFile, AppendsToWhatIsThere) {
    std::ofstream(path_) << "earlier\n";
    std::string error;
    DialogueTrace::Open(path_, error)->Written("AT\r");
    const auto lines = Lines();
    // The earlier line stays first and the write adds exactly one line after it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
}

// It holds every PDU read and sent: the owner's alone, and never written through a link.
TEST_F(TraceFile, IsPrivateAndNotWrittenThroughALink) {
    std::string error;
    ASSERT_TRUE(DialogueTrace::Open(path_, error)) << error;
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions, here read and write for the
    // owner.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const std::string link = path_ + ".link";
    std::filesystem::create_symlink(path_, link);
    // The link leads to a trace file that Open accepted a moment ago, so the refusal comes from
    // the link and not from its target.
    EXPECT_FALSE(DialogueTrace::Open(link, error));
    EXPECT_EQ(error,
              "cannot write the trace " + link + ": it is a symbolic link, which is not followed");
    std::remove(link.c_str());
    // Neither opening wrote a byte to the target: a trace gets its first line with the first
    // traced event.
    EXPECT_TRUE(Lines().empty());
}

// Echoes each write, then answers OK, as a modem that ignores ATE0 does.
class EchoingPort : public FakeSerialPort {
public:
    std::string got;

private:
    void Written(const std::string& text) override {
        // Kept before the echo goes out, so got shows what the port was really given. The echo
        // repeats the secret, which is why the read side needs masking as well as the written
        // side.
        got += text;
        Deliver(text + "\r\nOK\r\n");
    }
};

// What an observer was told.
struct Told : SerialPortObserver {
    std::string written, read;
    void Written(std::string_view bytes) override { written += bytes; }
    void Read(std::string_view bytes) override { read += bytes; }
    void Failed(const SerialPortError&) override {}
};

TEST(SecretWrite, ReachesThePortButNeverTheObserver) {
    auto fake = std::make_unique<EchoingPort>();
    EchoingPort* port = fake.get();
    auto told = std::make_shared<Told>();
    ObservedSerialPortControl control(std::move(fake), told);
    std::string received;
    control.OnComm([&] { received += control.Input(); });
    control.PortOpen(true);
    // The pair is the secret's offset and length: AT+CPIN=" takes nine characters, so the secret
    // covers the four from index 9, which are 0815. The observer sees one asterisk for each.
    control.OutputSecret("AT+CPIN=\"0815\"\r", {9, 4});
    EXPECT_EQ(port->got, "AT+CPIN=\"0815\"\r");
    EXPECT_EQ(received, "AT+CPIN=\"0815\"\r\r\nOK\r\n");  // the driver reads what came
    EXPECT_EQ(told->written, "AT+CPIN=\"****\"\r");
    EXPECT_EQ(told->read, "AT+CPIN=\"****\"\r\r\nOK\r\n");
    // The next write is no secret, nor what answers it.
    control.Output("AT+C0815\r");
    EXPECT_EQ(told->written, "AT+CPIN=\"****\"\rAT+C0815\r");
    EXPECT_NE(told->read.find("AT+C0815\r"), std::string::npos);
}

TEST(SecretWrite, APortWithoutObserverWritesItAsItStands) {
    auto fake = std::make_unique<EchoingPort>();
    EchoingPort* port = fake.get();
    SerialPortControl& control = *fake;
    control.PortOpen(true);
    // No decorator is involved here, so the range has no effect and the port gets the full text.
    control.OutputSecret("AT+CPIN=\"0815\"\r", {9, 4});
    EXPECT_EQ(port->got, "AT+CPIN=\"0815\"\r");
}

TEST(DialogueTraceOpen, AFileThatCannotBeWrittenIsNamed) {
    std::string error;
    // The parent folder does not exist, so the file cannot be created; the error has to carry the
    // path that was asked for.
    EXPECT_FALSE(DialogueTrace::Open("/nonexistent/dir/trace.txt", error));
    EXPECT_NE(error.find("/nonexistent/dir/trace.txt"), std::string::npos) << error;
}

}  // namespace
