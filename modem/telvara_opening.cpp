// What Connect does once the port is open. A modem may still be sending when a program opens
// its port (the rest of a listing whose program ended halfway); taken as the answer to the
// first command, it would shift every answer after it by one.
#include <algorithm>

#include "final_result.h"
#include "telvara.h"

namespace {
// An answer to "AT" that was not clean is tried again, up to this many times in all.
constexpr int kAtTries = 3;
}  // namespace

void EarlierTelvara::OpenClean() {
    DropUntilQuiet(EventPump::Clock::now() + deadlines_.settle);
    // One deadline for all tries, as for one command.
    const auto until = EventPump::Clock::now() + deadlines_.command;
    for (int tried = 0; tried < kAtTries; ++tried) {
        if (CleanAt(until) || !PortOpen())
            return;
        DropUntilQuiet(std::min(until, EventPump::Clock::now() + deadlines_.settle));
    }
}

void EarlierTelvara::DropUntilQuiet(EventPump::Clock::time_point until) {
    // Busy meanwhile: a click or tick nested in this wait starts no transaction, and a window
    // that closes waits until it is over.
    ++inFlight_;
    dropping_ = true;
    for (;;) {
        const unsigned long before = arrivals_;
        const auto quietEnd = std::min(until, EventPump::Clock::now() + deadlines_.quiet);
        pump_.PumpUntil([&] { return arrivals_ != before || !PortOpen(); }, quietEnd);
        if (arrivals_ == before || !PortOpen() || EventPump::Clock::now() >= until)
            break;
    }
    dropping_ = false;
    --inFlight_;
    router_.Reset();
    // Entries of a listing that this connection did not ask for.
    ListQueue.Clear();
    ResponseQueue.Clear();
}

bool EarlierTelvara::CleanAt(EventPump::Clock::time_point until) {
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                   until - EventPump::Clock::now()));
    const std::int16_t listedBefore = ListQueue.Count();
    Exchange exchange(*this, "AT", left);
    if (!exchange.Started())
        return true;  // nothing more to try
    bool clean = true;
    std::string line;
    while (exchange.TakeLine(line)) {
        if (IsFinalResult(line))
            return clean && IsOkResult(line) && ListQueue.Count() == listedBefore;
        // With echo on, "AT" comes back first; anything else is left over from before.
        clean = clean && line.starts_with("AT");
    }
    return true;  // no final result in time: trying again cannot beat the deadline
}
