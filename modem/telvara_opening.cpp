// What Connect does once the port is open. A modem may still be sending when a program opens
// its port (the rest of a listing whose program ended halfway); taken as the answer to the
// first command, it would shift every answer after it by one. A clean line costs one "AT":
// the wait for quiet comes only once its answer shows that something earlier is still coming.
#include <algorithm>
#include <utility>

#include "final_result.h"
#include "line_framing.h"
#include "telvara.h"

namespace {
// An answer to "AT" that was not clean is tried again, up to this many times in all.
constexpr int kAtTries = 3;
// How long "AT" may take once Escape has ended a text entry.
constexpr std::chrono::milliseconds kAnswerAfterEscape{500};
}  // namespace

void EarlierTelvara::OpenClean() {
    const auto start = EventPump::Clock::now();
    opening_ = {};
    TakeWaiting();
    // However long an earlier answer runs, the wait for its end has one bound.
    const auto drainEnd = start + deadlines_.earlierAnswer;
    auto until = EventPump::Clock::now() + deadlines_.command;
    bool escaped = false;
    for (int tried = 0; tried < kAtTries; ++tried) {
        const AtAnswer answer = AskAt(until);
        if (answer == AtAnswer::Clean || !PortOpen())
            return;
        if (answer == AtAnswer::None && escaped) {
            opening_.answered = false;
            silence_.TakeBack();  // one silent "AT" as far as losing the modem goes
            return;
        }
        // A send's text entry left open takes every line as text: Escape ends it unsent. In
        // PDU mode it says nothing to "AT" at all, so silence gets one Escape, then a moment.
        if (answer == AtAnswer::TextEntry || answer == AtAnswer::None) {
            EndTextEntry();
            escaped = true;
            DropUntilQuiet(true, drainEnd);
            until = EventPump::Clock::now() + kAnswerAfterEscape;
            continue;
        }
        const auto drainStart = EventPump::Clock::now();
        DropUntilQuiet(answer == AtAnswer::LeftoversEnded, drainEnd);
        opening_.waited += std::chrono::duration_cast<std::chrono::milliseconds>(
            EventPump::Clock::now() - drainStart);
        // The earlier answer may have taken longer than a command: "AT" gets its own time.
        until = std::max(until, EventPump::Clock::now() + deadlines_.command);
    }
}

void EarlierTelvara::TakeWaiting() {
    ++inFlight_;
    dropping_ = true;
    earlier_.Restart(false);
    pump_.DoEvents();
    opening_.listing = opening_.listing || earlier_.ListedEntries() > 0;
    dropping_ = false;
    --inFlight_;
    ForgetEarlierAnswers();
}

void EarlierTelvara::EndTextEntry() {
    try {
        SerialPort->Output("\x1b");
    } catch (const SerialPortError&) {
        // The port closed: the opening ends with it.
    }
}

void EarlierTelvara::DropUntilQuiet(bool ended, EventPump::Clock::time_point longest) {
    // Busy meanwhile: a click or tick nested in this wait starts no transaction, and a window
    // that closes waits until it is over.
    ++inFlight_;
    dropping_ = true;
    earlier_.Restart(ended);
    // `settle` at most, unless it is a listing: that runs for as long as its entries come.
    auto until = std::min(longest, EventPump::Clock::now() + deadlines_.settle);
    int listed = 0;
    for (;;) {
        const unsigned long before = arrivals_;
        // Quiet after a final result ends the answer; a pause within it may be longer (a modem
        // reading its storage), so without one the line must stay quiet for longer.
        const auto quiet = earlier_.Ended() ? deadlines_.quiet : deadlines_.settle;
        const auto quietEnd = std::min(until, EventPump::Clock::now() + quiet);
        pump_.PumpUntil([&] { return arrivals_ != before || !PortOpen(); }, quietEnd);
        if (arrivals_ == before || !PortOpen() || EventPump::Clock::now() >= until)
            break;
        if (earlier_.ListedEntries() != listed) {
            listed = earlier_.ListedEntries();
            until = std::min(longest, EventPump::Clock::now() + deadlines_.settle);
        }
    }
    opening_.listing = opening_.listing || earlier_.ListedEntries() > 0 || !ListQueue.IsEmpty();
    dropping_ = false;
    --inFlight_;
    ForgetEarlierAnswers();
}

void EarlierTelvara::ForgetEarlierAnswers() {
    router_.Reset();
    // Entries of a listing that this connection did not ask for.
    ListQueue.Clear();
    ResponseQueue.Clear();
}

EarlierTelvara::AtAnswer EarlierTelvara::AskAt(EventPump::Clock::time_point until) {
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                   until - EventPump::Clock::now()));
    const std::int16_t listedBefore = ListQueue.Count();
    Exchange exchange(*this, "AT", left);
    if (!exchange.Started())
        return AtAnswer::Clean;  // nothing more to try
    const auto listed = [&] { return ListQueue.Count() != listedBefore; };
    while (exchange.WaitFor([&] { return !ResponseQueue.IsEmpty() || listed(); })) {
        if (listed())
            return AtAnswer::Leftovers;
        std::string line = ResponseQueue.Remove();
        if (line == kPrompt)
            return AtAnswer::TextEntry;
        if (IsFinalResult(line)) {
            lastEnd_.finalResult = line;  // the modem answers, whatever it answered
            return IsOkResult(line) ? AtAnswer::Clean : LeftoversTaken(std::move(line));
        }
        // With echo on, "AT" comes back first; anything else is left over from before.
        if (!line.starts_with("AT"))
            return LeftoversTaken(std::move(line));
    }
    return AtAnswer::None;
}

EarlierTelvara::AtAnswer EarlierTelvara::LeftoversTaken(std::string last) {
    // What already came tells whether the earlier answer has ended, so that the wait for quiet
    // knows which quiet to wait for.
    while (!ResponseQueue.IsEmpty()) last = ResponseQueue.Remove();
    const bool lineUnended = !router_.ReceiveBuffer().empty();
    return IsFinalResult(last) && !lineUnended ? AtAnswer::LeftoversEnded : AtAnswer::Leftovers;
}
