// Connect: what the modem is still sending when the port opens answers nothing of the caller's.
#include <gtest/gtest.h>

#include <memory>

#include "scripted_modem.h"
#include "telvara.h"

namespace {

using std::chrono::milliseconds;

// The rest of a listing that an earlier program asked for and left unread.
std::string ListingLeftUnread(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "+CMGL: " + std::to_string(i) +
                ",\"REC READ\",\"+15551230001\",,\"07/04/30,14:05:09-20\"\r\nMessage " +
                std::to_string(i) + "\r\n";
    return text + "\r\nOK\r\n";
}

class Opening : public ::testing::Test {
protected:
    Opening() {
        auto owned = std::make_unique<ScriptedSerialPort>();
        port = owned.get();
        pump = std::make_unique<ScriptedPump>(*port);
        driver = std::make_unique<Telvara>(std::move(owned), *pump);
        port->Answer("AT+CGMI\r", {"\r\nTelvara Wireless\r\n\r\nOK\r\n"});
        port->Answer("ATE0\r", {"\r\nOK\r\n"});
    }
    // The caller's first commands get their own answers.
    void ExpectOwnAnswers() {
        std::string manufacturer;
        EXPECT_TRUE(driver->SetEcho(false));
        EXPECT_TRUE(driver->GetManufacturerID(manufacturer));
        EXPECT_EQ(manufacturer, "Telvara Wireless");
        std::int16_t index = 0;
        bool unread = false;
        std::string number, timestamp, msg;
        EXPECT_FALSE(driver->CheckListMessages(index, unread, number, timestamp, msg))
            << "listed: " << index;
        EXPECT_FALSE(driver->Busy());
    }

    ScriptedSerialPort* port = nullptr;
    std::unique_ptr<ScriptedPump> pump;
    std::unique_ptr<Telvara> driver;
};

TEST_F(Opening, WhatTheModemIsStillSendingIsDroppedBeforeAt) {
    const std::string rest = ListingLeftUnread(200, 255);
    // The rest arrives in pieces, a line cut between two of them.
    port->Arrive("ll\",,\"07/04/30,14:05:09-20\"\r\nMessage 199\r\n");
    for (std::size_t at = 0; at < rest.size(); at += 700) port->Arrive(rest.substr(at, 700));
    port->AnswerOpening();
    ASSERT_TRUE(driver->Connect(1));
    EXPECT_EQ(port->written, kOpening);
    ExpectOwnAnswers();
    EXPECT_EQ(port->written, kOpening + "ATE0\rAT+CGMI\r");
}

// A tick or click nested in Connect's waits finds the driver busy and writes nothing.
TEST_F(Opening, NothingElseGoesOutMeanwhile) {
    port->Arrive(ListingLeftUnread(250, 255));
    port->AnswerOpening();
    int tried = 0;
    int refused = 0;
    pump->betweenEvents = [&] {
        std::string manufacturer;
        ++tried;
        refused += driver->Busy() && !driver->GetManufacturerID(manufacturer);
    };
    ASSERT_TRUE(driver->Connect(1));
    pump->betweenEvents = nullptr;
    EXPECT_GT(tried, 1);
    EXPECT_EQ(refused, tried);
    EXPECT_EQ(port->written, kOpening);
    ExpectOwnAnswers();
}

TEST_F(Opening, WithEchoOnTheEchoOfAtIsPassedOver) {
    port->Answer(kOpening, {"AT\r", "\r\nOK\r\n"});
    ASSERT_TRUE(driver->Connect(1));
    EXPECT_EQ(port->written, kOpening);
    ExpectOwnAnswers();
}

// The tail of the listing comes only after the quiet time, together with the answer to "AT":
// that answer is not clean, so the line is made quiet again and "AT" asked once more.
TEST_F(Opening, AtAnsweredWithLeftoversIsAskedAgain) {
    port->Answer(kOpening, {"Message 254\r\n" + ListingLeftUnread(255, 255), "\r\nOK\r\n"});
    pump->betweenEvents = [&] {
        if (port->written == kOpening)
            port->AnswerOpening();  // the second "AT" gets its answer alone
    };
    ASSERT_TRUE(driver->Connect(1));
    pump->betweenEvents = nullptr;
    EXPECT_EQ(port->written, kOpening + kOpening);
    ExpectOwnAnswers();
}

TEST_F(Opening, ASilentModemStillGetsItsCommandsAfterwards) {
    ASSERT_TRUE(driver->Connect(1));
    EXPECT_EQ(port->written, kOpening);
    EXPECT_FALSE(driver->Busy());
    ExpectOwnAnswers();
}

TEST_F(Opening, AClosedPortWritesNothing) {
    port->refuseOpen = true;
    EXPECT_FALSE(driver->Connect(1));
    EXPECT_EQ(port->written, "");
}

// A pump on the real clock whose modem sends a status line at every turn, and never stops.
class EndlessPump : public EventPump {
public:
    explicit EndlessPump(ScriptedSerialPort& port) : port_(port) {}
    void DoEvents() override {}
    bool PumpUntil(const std::function<bool()>& done, Clock::time_point deadline) override {
        while (!done() && Clock::now() < deadline) {
            port_.Arrive("\r\n+CIEV: 2,3\r\n");
            port_.DeliverNext();
        }
        return done();
    }

private:
    ScriptedSerialPort& port_;
};

TEST(OpeningOnAModemThatNeverStops, AtGoesOutAndConnectEndsInTime) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    ScriptedSerialPort* port = owned.get();
    EndlessPump pump(*port);
    Telvara driver(std::move(owned), pump);
    TelvaraDeadlines deadlines;
    deadlines.command = milliseconds(300);
    deadlines.settle = milliseconds(200);
    driver.SetDeadlines(deadlines);
    const auto start = EventPump::Clock::now();
    EXPECT_TRUE(driver.Connect(1));
    const auto took = EventPump::Clock::now() - start;
    EXPECT_EQ(port->written.substr(0, kOpening.size()), kOpening);
    EXPECT_GE(took, deadlines.settle);
    // The settling, then at most the one deadline of the tries of "AT", and a margin.
    EXPECT_LT(took, deadlines.settle + deadlines.command + milliseconds(300));
    EXPECT_FALSE(driver.Busy());
}

}  // namespace
