// The trace of the dialogue: how bytes are written in it, and the decorator that feeds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "dialogue_trace.h"
#include "fake_serial_port.h"
#include "observed_serial_port_control.h"

namespace {

struct EscapeCase {
    const char* name;
    std::string bytes;
    const char* shown;
};

class TraceEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TraceEscapes, ShowEveryByteOnOneLine) {
    EXPECT_EQ(TraceEscaped(GetParam().bytes), GetParam().shown);
}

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
    void Written(const std::string&) override { Deliver("\r\nOK\r\n"); }
};

class TraceFile : public ::testing::Test {
protected:
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream file(path_);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }
    std::string path_ =
        (std::filesystem::temp_directory_path() / ("trace-" + std::to_string(::getpid()) + ".txt"))
            .string();
    void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(TraceFile, OneLinePerPieceWithItsTimeAndDirection) {
    std::string error;
    auto trace = DialogueTrace::Open(path_, error);
    ASSERT_TRUE(trace) << error;
    auto fake = std::make_unique<AnsweringPort>();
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
    ASSERT_EQ(lines.size(), 3u);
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
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
}

TEST(DialogueTraceOpen, AFileThatCannotBeWrittenIsNamed) {
    std::string error;
    EXPECT_FALSE(DialogueTrace::Open("/nonexistent/dir/trace.txt", error));
    EXPECT_NE(error.find("/nonexistent/dir/trace.txt"), std::string::npos) << error;
}

}  // namespace
