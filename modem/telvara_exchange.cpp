#include <cctype>

#include "telvara.h"

namespace {

// The prefix of a command's information lines: its name, as "+CSQ:" for AT+CSQ or "+CPIN:"
// for AT+CPIN? (TS 27.007 4.1); none for a basic command such as ATE0.
std::string AnswerPrefix(std::string_view command) {
    const bool extended = command.size() > 2 && (command[2] == '+' || command[2] == '^');
    if (!extended || std::toupper(static_cast<unsigned char>(command[0])) != 'A' ||
        std::toupper(static_cast<unsigned char>(command[1])) != 'T')
        return {};
    std::string prefix(command.substr(2, command.find_first_of("=?;") - 2));
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return prefix + ":";
}

}  // namespace

EarlierTelvara::Exchange::Exchange(EarlierTelvara& driver, const std::string& command,
                                   std::chrono::milliseconds step, SecretPart secret)
    : driver_(driver) {
    driver_.lastEnd_ = {};
    if (!driver_.PortOpen())
        return;
    admitted_ = driver_.admission_ == Admission::Unguarded || driver_.inFlight_ == 0;
    if (!admitted_)
        return;
    ++driver_.inFlight_;
    // Lines left over from earlier answers, or unsolicited, answer nothing of this command.
    driver_.ResponseQueue.Clear();
    driver_.router_.BeginAnswer(AnswerPrefix(command));
    NextStep(step);
    started_ = Write(command + "\r", secret);
}

EarlierTelvara::Exchange::~Exchange() {
    if (!admitted_)
        return;
    if (!handedOver_)
        driver_.router_.EndAnswer();
    --driver_.inFlight_;
    // A listing's answer comes after the exchange, so its silence says nothing yet.
    if (started_ && !handedOver_)
        driver_.CommandEnded(!driver_.lastEnd_.finalResult.empty());
}

void EarlierTelvara::Exchange::NextStep(std::chrono::milliseconds step) {
    deadline_ = EventPump::Clock::now() + step;
}

bool EarlierTelvara::Exchange::Write(const std::string& text, SecretPart secret) {
    try {
        if (secret.length > 0)
            driver_.SerialPort->OutputSecret(text, secret);
        else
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
    if (IsFinalResult(line))
        driver_.lastEnd_.finalResult = line;
    return true;
}

bool EarlierTelvara::Exchange::TakeLineWith(std::string_view prefix, std::string& line) {
    std::string taken;
    while (TakeLine(taken)) {
        if (taken.starts_with(prefix)) {
            line = std::move(taken);
            return true;
        }
        if (IsFinalResult(taken))
            return false;
    }
    return false;
}

FinalResult EarlierTelvara::Exchange::TakeFinalResult() {
    std::string line;
    while (TakeLine(line)) {
        const FinalResult result = ClassifyFinalResult(line);
        if (result != FinalResult::NotFinal)
            return result;
    }
    return FinalResult::NotFinal;
}
