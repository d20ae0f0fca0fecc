#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "event_pump.h"
#include "fake_serial_port.h"

// What Connect writes once the port is open, before any command of the caller.
inline const std::string kOpening = "AT\r";

// A serial port whose modem is a script: each text written may draw answer pieces, delivered
// one receive event per piece by ScriptedPump. No tty, no sleeping.
class ScriptedSerialPort : public FakeSerialPort {
public:
    // When exactly `written` is output, `pieces` arrive, one receive event each.
    void Answer(const std::string& written, std::vector<std::string> pieces) {
        AnswerAfter(written, std::chrono::milliseconds(0), std::move(pieces));
    }
    // The same, with the first piece `delay` after the wait for it began (a slow network).
    void AnswerAfter(const std::string& written, std::chrono::milliseconds delay,
                     std::vector<std::string> pieces) {
        answers_[written] = {delay, std::move(pieces)};
    }
    // The modem answers Connect's "AT" (kOpening) with "OK".
    void AnswerOpening() { Answer(kOpening, {"\r\nOK\r\n"}); }
    // Pieces that arrive on their own, after what is already on the way.
    void Arrive(const std::string& piece) { pending_.push_back({piece, {}}); }
    // Delivers the next piece as a receive event; false when nothing is on the way.
    bool DeliverNext();
    // How long after the start of a wait the next piece comes; zero when none is on the way.
    std::chrono::milliseconds NextDelay() const {
        return pending_.empty() ? std::chrono::milliseconds(0) : pending_.front().delay;
    }

    std::string written;  // everything output so far

protected:
    void Written(const std::string& text) override;

private:
    struct Piece {
        std::string text;
        std::chrono::milliseconds delay;
    };
    struct Script {
        std::chrono::milliseconds delay;
        std::vector<std::string> pieces;
    };
    std::map<std::string, Script> answers_;
    std::deque<Piece> pending_;
};

// Pumps by delivering the script. Time is virtual: once nothing more is on the way, the
// deadline of the wait counts as passed, and a piece that comes later than the deadline of
// the wait does not come within it. `betweenEvents` runs before each delivery, as a timer
// tick or a click would run nested inside a wait.
class ScriptedPump : public EventPump {
public:
    explicit ScriptedPump(ScriptedSerialPort& port) : port_(port) {}

    void DoEvents() override {
        while (port_.DeliverNext()) {
        }
    }
    bool PumpUntil(const std::function<bool()>& done, Clock::time_point deadline) override {
        while (!done()) {
            // A copy, so that the handler may replace or clear itself.
            if (auto handler = betweenEvents)
                handler();
            if (port_.NextDelay() > deadline - Clock::now() || !port_.DeliverNext())
                return done();
        }
        return true;
    }

    std::function<void()> betweenEvents;

private:
    ScriptedSerialPort& port_;
};
