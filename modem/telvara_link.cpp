#include "final_result.h"
#include "telvara.h"

namespace {
constexpr std::int16_t kQueueSlots = 50;
// A full storage of 255 messages lists as 510 lines: header and body each.
constexpr std::int16_t kListQueueSlots = 512;
}  // namespace

EarlierTelvara::EarlierTelvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump)
    : EarlierTelvara(std::move(serialPort), pump, Admission::Unguarded) {}

EarlierTelvara::EarlierTelvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump,
                               Admission admission)
    : SerialPort(std::move(serialPort)),
      pump_(pump),
      admission_(admission),
      router_(ResponseQueue, IndicationQueue, ListQueue) {
    SerialPort->Settings("115200,N,8,1");
    SerialPort->Handshaking(0);
    SerialPort->InputLen(0);
    SerialPort->RThreshold(1);
    SerialPort->InputMode(0);
    ResponseQueue.Initialize(kQueueSlots);
    IndicationQueue.Initialize(kQueueSlots);
    ListQueue.Initialize(kListQueueSlots);
    SerialPort->OnComm([this] { SerialPort_OnComm(); });
}

EarlierTelvara::~EarlierTelvara() {
    SerialPort->OnComm(nullptr);
    try {
        SerialPort->PortOpen(false);
    } catch (const SerialPortError&) {
        // Closing is all that is left to do; nothing to report it to.
    }
}

bool EarlierTelvara::Connect(std::int16_t port) {
    if (!SerialPort->PortOpen())
        router_.Reset();
    try {
        SerialPort->CommPort(port);
    } catch (const SerialPortError&) {
    }
    try {
        SerialPort->PortOpen(true);
    } catch (const SerialPortError&) {
    }
    return SerialPort->PortOpen();
}

bool EarlierTelvara::Disconnect() {
    try {
        SerialPort->PortOpen(false);
    } catch (const SerialPortError&) {
    }
    return !SerialPort->PortOpen();
}

bool EarlierTelvara::PortOpen() const {
    return SerialPort->PortOpen();
}

bool EarlierTelvara::SendATCommand(const std::string& command, std::string& response,
                                   std::int16_t lines) {
    std::string finalLine;
    return RunTransaction(command, lines, response, finalLine) && IsOkResult(finalLine);
}

bool EarlierTelvara::RunTransaction(const std::string& command, std::int16_t lines,
                                    std::string& response, std::string& finalLine) {
    if (!PortOpen())
        return false;
    BusyHold hold(*this);
    if (!hold.Admitted())
        return false;
    if (!BeginExchange(command + "\r"))
        return false;
    const auto deadline = DeadlineIn(deadlines_.command);
    std::string taken;
    std::string line;
    for (std::int16_t i = 0; i < lines; ++i) {
        // A final result where an information line belongs ends the answer early.
        if (!TakeResponseLine(deadline, line) || IsFinalResult(line)) {
            response = taken;
            return false;
        }
        taken += line;
    }
    const bool ended = TakeResponseLine(deadline, finalLine);
    response = taken;
    // With echo on, the echo counts as the first line, so the modem's own final result is still
    // to come; taken now, it cannot stand in for the answer to the next command.
    const bool echoed = (lines > 0 ? taken : finalLine).starts_with(command + "\r");
    if (ended && echoed && !IsFinalResult(finalLine))
        SkipToFinalResult(deadline);
    return ended;
}

void EarlierTelvara::SkipToFinalResult(EventPump::Clock::time_point deadline) {
    std::string line;
    while (TakeResponseLine(deadline, line) && !IsFinalResult(line)) {
    }
}

void EarlierTelvara::SerialPort_OnComm() {
    std::string input;
    try {
        input = SerialPort->Input();
    } catch (const SerialPortError&) {
        return;  // the port closed under the event; nothing to read
    }
    router_.Route(input);
}

bool EarlierTelvara::BeginExchange(const std::string& text) {
    ResponseQueue.Clear();
    router_.ForgetEmptyReadBody();
    return Write(text);
}

bool EarlierTelvara::Write(const std::string& text) {
    try {
        SerialPort->Output(text);
        return true;
    } catch (const SerialPortError&) {
        return false;
    }
}

EventPump::Clock::time_point EarlierTelvara::DeadlineIn(std::chrono::milliseconds step) const {
    return EventPump::Clock::now() + step;
}

bool EarlierTelvara::WaitFor(const std::function<bool()>& arrived,
                             EventPump::Clock::time_point deadline) {
    // Handlers run nested in this pump; none of the windows frees the driver from one.
    return pump_.PumpUntil([&] { return arrived() || !SerialPort->PortOpen(); }, deadline) &&
           arrived();
}

bool EarlierTelvara::TakeResponseLine(EventPump::Clock::time_point deadline, std::string& line) {
    if (!WaitFor([this] { return !ResponseQueue.IsEmpty(); }, deadline))
        return false;
    line = ResponseQueue.Remove();
    return true;
}

EarlierTelvara::BusyHold::BusyHold(EarlierTelvara& driver) : driver_(driver) {
    admitted_ = driver_.admission_ == Admission::Unguarded || driver_.inFlight_ == 0;
    if (admitted_)
        ++driver_.inFlight_;
}

EarlierTelvara::BusyHold::~BusyHold() {
    if (admitted_)
        --driver_.inFlight_;
}

Telvara::Telvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump)
    : EarlierTelvara(std::move(serialPort), pump, Admission::OneAtATime) {}
