#include "final_result.h"
#include "telvara.h"

EarlierTelvara::Exchange::Exchange(EarlierTelvara& driver, const std::string& command,
                                   std::chrono::milliseconds step)
    : driver_(driver) {
    if (!driver_.PortOpen())
        return;
    admitted_ = driver_.admission_ == Admission::Unguarded || driver_.inFlight_ == 0;
    if (!admitted_)
        return;
    ++driver_.inFlight_;
    // Lines left over from earlier answers, or unsolicited, answer nothing of this command.
    driver_.ResponseQueue.Clear();
    driver_.router_.ForgetEmptyReadBody();
    NextStep(step);
    started_ = Write(command + "\r");
}

EarlierTelvara::Exchange::~Exchange() {
    if (admitted_)
        --driver_.inFlight_;
}

void EarlierTelvara::Exchange::NextStep(std::chrono::milliseconds step) {
    deadline_ = EventPump::Clock::now() + step;
}

bool EarlierTelvara::Exchange::Write(const std::string& text) {
    try {
        driver_.SerialPort->Output(text);
        return true;
    } catch (const SerialPortError&) {
        return false;
    }
}

bool EarlierTelvara::Exchange::WaitFor(const std::function<bool()>& arrived) {
    // Handlers run nested in this pump; none of the windows frees the driver from one.
    return driver_.pump_.PumpUntil([&] { return arrived() || !driver_.SerialPort->PortOpen(); },
                                   deadline_) &&
           arrived();
}

bool EarlierTelvara::Exchange::TakeLine(std::string& line) {
    if (!WaitFor([this] { return !driver_.ResponseQueue.IsEmpty(); }))
        return false;
    line = driver_.ResponseQueue.Remove();
    return true;
}

void EarlierTelvara::Exchange::SkipToFinalResult() {
    std::string line;
    while (TakeLine(line) && !IsFinalResult(line)) {
    }
}
