// Receive events of other kinds than arrived text add nothing to the terminal's log.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "form1.h"

namespace {

// A port that raises its event on demand, of any kind.
class EventPort : public SerialPortControl {
public:
    void Raise(int kind, std::string text) {
        commEvent_ = kind;
        input_ = std::move(text);
        onComm_();
    }
    void Settings(const std::string&) override {}
    void Handshaking(int) override {}
    void InputLen(int) override {}
    void RThreshold(int) override {}
    void InputMode(int) override {}
    void CommPort(std::int16_t) override {}
    std::int16_t CommPort() const override { return 4; }
    void PortOpen(bool) override {}
    bool PortOpen() const override { return true; }
    void Output(const std::string&) override {}
    std::string Input() override {
        if (failInput)
            throw SerialPortError("Receive failed");
        return std::exchange(input_, {});
    }
    int CommEvent() const override { return commEvent_; }
    void OnComm(std::function<void()> handler) override { onComm_ = std::move(handler); }

    bool failInput = false;

private:
    int commEvent_ = 0;
    std::string input_;
    std::function<void()> onComm_;
};

struct Terminal {
    Terminal()
        : form([this] {
              auto owned = std::make_unique<EventPort>();
              port = owned.get();
              return owned;
          }) {}
    QString Log() const { return form.uxDataReceived->toPlainText(); }

    EventPort* port = nullptr;
    Form1 form;
};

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
