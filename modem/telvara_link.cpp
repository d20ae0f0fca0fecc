#include "command_text_checks.h"
#include "final_result.h"
#include "telvara.h"

namespace {
constexpr std::int16_t kQueueSlots = 50;
// A full storage of 1000 messages lists as 2000 lines: header and body each.
constexpr std::int16_t kListQueueSlots = 2002;
// A burst of new messages as large as a full storage loses no indication.
constexpr std::int16_t kIndicationQueueSlots = 257;
// Reports of the parts of a long message sent a moment ago, and more.
constexpr std::int16_t kReportQueueSlots = 257;
}  // namespace

EarlierTelvara::EarlierTelvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump)
    : EarlierTelvara(std::move(serialPort), pump, Admission::Unguarded) {}

EarlierTelvara::EarlierTelvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump,
                               Admission admission)
    : SerialPort(std::move(serialPort)),
      pump_(pump),
      admission_(admission),
      router_(ResponseQueue, IndicationQueue, ListQueue, ReportQueue) {
    SerialPort->Settings("115200,N,8,1");
    SerialPort->Handshaking(0);
    SerialPort->InputLen(0);
    SerialPort->RThreshold(1);
    SerialPort->InputMode(0);
    ResponseQueue.Initialize(kQueueSlots);
    IndicationQueue.Initialize(kIndicationQueueSlots);
    ListQueue.Initialize(kListQueueSlots);
    ReportQueue.Initialize(kReportQueueSlots);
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
    return Connect(ChosenPort{port, {}});
}

bool EarlierTelvara::Connect(const ChosenPort& port) {
    const bool opening = !SerialPort->PortOpen();
    if (opening)
        router_.Reset();
    silence_.Reset();
    try {
        if (port.IsDevice())
            SerialPort->PortDevice(port.device);
        else
            SerialPort->CommPort(port.number);
    } catch (const SerialPortError&) {
        // A control that knows only COMn numbers must not open the COMn it had instead.
        if (port.IsDevice() && !SerialPort->PortOpen())
            return false;
    }
    try {
        SerialPort->PortOpen(true);
    } catch (const SerialPortError&) {
    }
    if (opening && SerialPort->PortOpen())
        OpenClean();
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
    if (!IsOneCommandLine(command))
        return false;
    Exchange exchange(*this, command, deadlines_.command);
    if (!exchange.Started())
        return false;
    std::string taken;
    std::string line;
    for (std::int16_t i = 0; i < lines; ++i) {
        // A final result where an information line belongs ends the answer early.
        if (!exchange.TakeLine(line) || IsFinalResult(line)) {
            response = taken;
            return false;
        }
        taken += line;
    }
    std::string finalLine;
    const bool ended = exchange.TakeLine(finalLine);
    response = taken;
    // With echo on, the echo counts as the first line, so the modem's own final result is still
    // to come; taken now, it cannot stand in for the answer to the next command.
    const bool echoed = (lines > 0 ? taken : finalLine).starts_with(command + "\r");
    if (ended && echoed && !IsFinalResult(finalLine))
        exchange.TakeFinalResult();
    return ended && IsOkResult(finalLine);
}

void EarlierTelvara::OnPortLost(std::function<void()> handler, int silentCommands) {
    portLost_ = std::move(handler);
    silence_.SetLimit(silentCommands);
}

void EarlierTelvara::CommandEnded(bool finalResult) {
    // A port that closed under the command was told of by its own event.
    if (!SerialPort->PortOpen() || !silence_.CommandEnded(finalResult))
        return;
    Disconnect();
    PortLost();
}

void EarlierTelvara::PortLost() {
    silence_.Reset();
    if (portLost_)
        portLost_();
}

void EarlierTelvara::SerialPort_OnComm() {
    if (SerialPort->CommEvent() == comEventPortLost)
        return PortLost();
    std::string input;
    try {
        input = SerialPort->Input();
    } catch (const SerialPortError&) {
        return;  // the port closed under the event; nothing to read
    }
    if (!input.empty())
        ++arrivals_;
    if (dropping_)
        earlier_.Take(input);
    else
        router_.Route(input);
}

Telvara::Telvara(std::unique_ptr<SerialPortControl> serialPort, EventPump& pump)
    : EarlierTelvara(std::move(serialPort), pump, Admission::OneAtATime) {}
