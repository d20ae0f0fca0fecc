// Receive events of other kinds than arrived text add nothing to the terminal's log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_port.h"

namespace {

TEST(TerminalEvents, OnlyReceivedTextIsLogged) {
    Terminal t;
    for (const int kind : {comEventBreak, comEventFrame, comEventRxOver})
        t.port->Raise(kind, "ignored");
    EXPECT_EQ(t.Log(), "");
    t.port->Raise(comEvReceive, "OK\r\n");
    EXPECT_EQ(t.Log(), "OK\n");
}

TEST(TerminalEvents, AFailedReadLogsItsErrorOnALineAfterWhatCameBefore) {
    Terminal t;
    t.port->Raise(comEvReceive, "+CMTI");
    t.port->failInput = true;
    t.port->Raise(comEvReceive, "lost");
    EXPECT_EQ(t.Log(), "+CMTI\nReceive failed\n");
}

struct Arrival {
    const char* name;
    std::vector<std::string> reads;  // what each receive event reads
    const char* log;
};

class TerminalShows : public ::testing::TestWithParam<Arrival> {};

// Line ends show as one line break however the reads cut them; a CR alone moves nowhere.
TEST_P(TerminalShows, ReceivedTextWithNoBlankLineOrStrayCharacter) {
    Terminal t;
    for (const std::string& read : GetParam().reads) t.port->Raise(comEvReceive, read);
    EXPECT_EQ(t.Log(), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, TerminalShows,
    ::testing::Values(Arrival{"LineEndSplitOverTwoReads", {"OK\r", "\n"}, "OK\n"},
                      Arrival{"EchoEndedByALoneCr", {"AT\r", "\r\nOK\r\n"}, "AT\nOK\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
