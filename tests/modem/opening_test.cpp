// Connect: what the modem is still sending when the port opens answers nothing of the caller's.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "earlier_answer.h"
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
    Opening() { Fresh(); }
    // A driver on a port of its own, not yet connected.
    void Fresh() {
        driver.reset();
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

// A tick or click nested in Connect's waits finds the driver busy and writes nothing: the
// rest of a listing comes in pieces with the answer to "AT", and its end is waited for.
TEST_F(Opening, NothingElseGoesOutMeanwhile) {
    const std::string rest = ListingLeftUnread(250, 255);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < rest.size(); at += 100) pieces.push_back(rest.substr(at, 100));
    pieces.push_back("\r\nOK\r\n");
    port->Answer(kOpening, pieces);
    int tried = 0;
    int refused = 0;
    pump->betweenEvents = [&] {
        if (port->written == kOpening)
            port->AnswerOpening();  // the second "AT" gets its answer alone
        std::string manufacturer;
        ++tried;
        refused += driver->Busy() && !driver->GetManufacturerID(manufacturer);
    };
    ASSERT_TRUE(driver->Connect(1));
    pump->betweenEvents = nullptr;
    EXPECT_GT(tried, 1);
    EXPECT_EQ(refused, tried);
    EXPECT_EQ(port->written, kOpening + kOpening);
    EXPECT_TRUE(driver->LastOpening().listing);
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
    EXPECT_TRUE(driver->LastOpening().answered);
    EXPECT_TRUE(driver->LastOpening().listing);
    ExpectOwnAnswers();
}

// A send killed at its prompt left the modem taking lines as the message's text: in text mode
// "AT" is answered by the prompt again, in PDU mode by nothing. Escape ends that text unsent
// before "AT" is asked again.
TEST_F(Opening, ATextEntryLeftOpenIsEndedUnsent) {
    for (const std::vector<std::string>& answer : {std::vector<std::string>{"\r\n> "},
                                                  std::vector<std::string>{}}) {
        Fresh();
        port->Answer(kOpening, answer);
        pump->betweenEvents = [&] {
            if (port->written == kOpening + "\x1b")
                port->AnswerOpening();
        };
        ASSERT_TRUE(driver->Connect(1));
        pump->betweenEvents = nullptr;
        EXPECT_EQ(port->written, kOpening + "\x1b" + kOpening);
        EXPECT_TRUE(driver->LastOpening().answered);
        ExpectOwnAnswers();
    }
}

// Half a line left on the line (an indication or a listed text cut short, its CR LF never
// sent) is dropped with the rest: it is not joined to the answer that comes next, neither to
// that of "AT" after the quiet time nor to the first of the caller's.
TEST_F(Opening, HalfALineLeftOverIsNotJoinedToTheNextAnswer) {
    const std::string escape = "\x1b";
    const struct {
        const char* name;
        std::vector<std::string> atOpen;    // already on the line as the port opens
        std::vector<std::string> answerAt;  // the answer to the first "AT"
        std::string written;                // what Connect writes in all
    } cases[] = {
        {"an indication waiting at open", {"+CMTI: \"SM\","}, {"\r\nOK\r\n"}, kOpening},
        {"a listed text waiting at open", {"Message 19"}, {"\r\nOK\r\n"}, kOpening},
        // the answer's CR LF ends the half line: a line of its own, not the answer
        {"an indication before the answer", {}, {"+CMTI: \"SM\",", "\r\nOK\r\n"}, kOpening},
        {"a listed text before the answer",
         {},
         {"\r\nMessage 19", "\r\nOK\r\n"},
         kOpening + kOpening},
        // nothing ends it: silence, so Escape, then the next "AT" alone
        {"a listed text in place of the answer",
         {},
         {"\r\nMessage 19"},
         kOpening + escape + kOpening},
        {"an indication in place of the answer",
         {},
         {"\r\n+CMTI: \"SM\","},
         kOpening + escape + kOpening},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        for (const auto& piece : c.atOpen) port->Arrive(piece);
        port->Answer(kOpening, c.answerAt);
        pump->betweenEvents = [&] {
            if (!port->written.empty())
                port->AnswerOpening();  // the "AT" after the first gets a clean answer
        };
        ASSERT_TRUE(driver->Connect(1));
        pump->betweenEvents = nullptr;
        EXPECT_EQ(port->written, c.written);
        EXPECT_TRUE(driver->LastOpening().answered);
        ExpectOwnAnswers();
        std::int16_t index = 0;
        EXPECT_FALSE(driver->CheckMessages(index)) << "indication of index " << index;
    }
}

// On a clean line the opening costs one "AT": it goes out before any wait for quiet.
TEST_F(Opening, AtGoesOutBeforeAnyWait) {
    port->AnswerOpening();
    std::string writtenAtFirstWait = "(no wait)";
    pump->betweenEvents = [&] {
        if (writtenAtFirstWait == "(no wait)")
            writtenAtFirstWait = port->written;
    };
    ASSERT_TRUE(driver->Connect(1));
    pump->betweenEvents = nullptr;
    EXPECT_EQ(writtenAtFirstWait, kOpening);
    EXPECT_EQ(port->written, kOpening);
    EXPECT_TRUE(driver->LastOpening().answered);
    EXPECT_EQ(driver->LastOpening().waited, milliseconds(0));
    ExpectOwnAnswers();
}

// Silence may be a send's PDU entry left open: Escape, then "AT" once more.
TEST_F(Opening, ASilentModemIsToldAndStillGetsItsCommandsAfterwards) {
    ASSERT_TRUE(driver->Connect(1));
    EXPECT_EQ(port->written, kOpening + "\x1b" + kOpening);
    EXPECT_FALSE(driver->LastOpening().answered);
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
    deadlines.earlierAnswer = milliseconds(20'000);
    driver.SetDeadlines(deadlines);
    const auto start = EventPump::Clock::now();
    EXPECT_TRUE(driver.Connect(1));
    const auto took = EventPump::Clock::now() - start;
    EXPECT_EQ(port->written, kOpening + "\x1b" + kOpening);
    // Its lines answer nothing: no final result came for "AT".
    EXPECT_FALSE(driver.LastOpening().answered);
    // Lines that are no listing's entries are waited for as long as `settle`, far short of the
    // bound kept for a listing that keeps coming.
    EXPECT_LT(took, deadlines.earlierAnswer / 2);
    EXPECT_FALSE(driver.Busy());
}

// What the opening sees of an earlier answer tells whether it has ended.
TEST(EarlierAnswerEnd, IsItsFinalResultAndNothingAfter) {
    const struct {
        std::vector<std::string> pieces;
        bool ended;
        int listed;
    } cases[] = {
        {{"Message 7\r\n\r\nOK\r\n"}, true, 0},
        {{"\r\nO", "K\r", "\n"}, true, 0},
        {{"\r\n+CMS ERROR: 321\r\n"}, true, 0},
        {{"\r\nERROR\r\n\r\n"}, true, 0},
        {{"+CMGL: 3,\"REC READ\",\"+1555\",,\"07/04/30,14:05:09-20\"\r\n"}, false, 1},
        // a listed text that reads "OK" is a text
        {{"+CMGL: 3,\"REC READ\",\"+1555\",,\"07/04/30,14:05:09-20\"\r\nOK\r\n"}, false, 1},
        {{"+CMGL: 1,1,,23\r\n0791\r\n+CMGL: 2,1,,23\r\n0791\r\n\r\nOK\r\n"}, true, 2},
        {{"OK\r\n", "+CMGL: 4,1,,23\r\n"}, false, 1},
        {{"OK\r\n+CM"}, false, 0},
        {{"ll\",,\"07/04/30\"\r\nMessage 199\r\n"}, false, 0},
    };
    for (const auto& c : cases) {
        EarlierAnswer earlier;
        earlier.Restart(false);
        for (const auto& piece : c.pieces) earlier.Take(piece);
        EXPECT_EQ(earlier.Ended(), c.ended) << c.pieces.front();
        EXPECT_EQ(earlier.ListedEntries(), c.listed) << c.pieces.front();
    }
    EarlierAnswer afterFinal;
    afterFinal.Restart(true);
    EXPECT_TRUE(afterFinal.Ended());
    afterFinal.Take("\r\n");
    EXPECT_TRUE(afterFinal.Ended());
    // what the modem says of its own ends nothing and begins nothing
    afterFinal.Take("+CIEV: 2,3\r\n+CMTI: \"SM\",3\r\n");
    EXPECT_TRUE(afterFinal.Ended());
    afterFinal.Take("+CMGL: 4,1,,23\r\n");
    EXPECT_FALSE(afterFinal.Ended());
}

}  // namespace

namespace {

// The port of a modem still sending a long listing: its entries come one by one, and what
// the driver writes meanwhile is answered only once the listing has ended.
class ListingPort : public ScriptedSerialPort {
public:
    using ScriptedSerialPort::Deliver;
};

// Pumps on the real clock: an entry every `gap` until `length` has passed, then the listing's
// OK, and after that the answers to what was written.
class ListingPump : public EventPump {
public:
    ListingPump(ListingPort& port, milliseconds length, milliseconds gap)
        : port_(port), end_(Clock::now() + length), gap_(gap) {}
    void DoEvents() override { Turn(); }
    bool PumpUntil(const std::function<bool()>& done, Clock::time_point deadline) override {
        while (!done() && Clock::now() < deadline) {
            Turn();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return done();
    }

private:
    void Turn() {
        const auto now = Clock::now();
        if (now < end_) {
            if (now < next_)
                return;
            next_ = now + gap_;
            port_.Deliver("+CMGL: " + std::to_string(++entries_) +
                          ",\"REC READ\",\"+15551230001\",,\"07/04/30,14:05:09-20\"\r\nMessage\r\n");
            return;
        }
        if (!ended_)
            port_.Deliver("\r\nOK\r\n");
        ended_ = true;
        while (port_.DeliverNext()) {
        }
    }

    ListingPort& port_;
    Clock::time_point end_;
    Clock::time_point next_;
    milliseconds gap_;
    int entries_ = 0;
    bool ended_ = false;
};

}  // namespace

// However long a listing in flight runs, the opening waits for its end, far past `settle` and
// the tries of "AT", and the first command gets its own answer.
TEST(OpeningBehindALongListing, WaitsForItsEnd) {
    auto owned = std::make_unique<ListingPort>();
    ListingPort* port = owned.get();
    const milliseconds length(1200);
    ListingPump pump(*port, length, milliseconds(20));
    Telvara driver(std::move(owned), pump);
    TelvaraDeadlines deadlines;
    deadlines.command = milliseconds(300);
    deadlines.quiet = milliseconds(40);
    deadlines.settle = milliseconds(100);
    driver.SetDeadlines(deadlines);
    port->AnswerOpening();
    port->Answer("AT+CGMI\r", {"\r\nTelvara Wireless\r\n\r\nOK\r\n"});
    const auto start = EventPump::Clock::now();
    ASSERT_TRUE(driver.Connect(1));
    EXPECT_GE(EventPump::Clock::now() - start, length);
    EXPECT_TRUE(driver.LastOpening().answered);
    EXPECT_TRUE(driver.LastOpening().listing);
    EXPECT_GE(driver.LastOpening().waited, length - milliseconds(200));
    std::string manufacturer;
    EXPECT_TRUE(driver.GetManufacturerID(manufacturer));
    EXPECT_EQ(manufacturer, "Telvara Wireless");
}
