#include "final_result.h"
#include "submission_checks.h"
#include "submit_pdu.h"
#include "telvara.h"

namespace {
constexpr std::string_view kPrompt = "> ";
}  // namespace

bool EarlierTelvara::SendMessage(const std::string& phonenumber, const std::string& msg) {
    if (!PortOpen() || !IsDialString(phonenumber) || !IsSendableText(msg))
        return false;
    std::string none;
    if (!SendATCommand("AT+CMGF=1", none, 0))
        return false;
    BusyHold hold(*this);
    return hold.Admitted() && RunSendDialogue("AT+CMGS=" + phonenumber + "\r", msg + kCtrlZ);
}

bool EarlierTelvara::SendMessageTPDU(const std::string& phonenumber, const std::string& msg) {
    if (!PortOpen() || !IsPduDestination(phonenumber) || !IsPduUserData(msg))
        return false;
    std::string none;
    if (!SendATCommand("AT+CMGF=0", none, 0))
        return false;
    const std::string pdu = BuildSubmitPdu(phonenumber, msg);
    bool sent = false;
    {
        BusyHold hold(*this);
        sent =
            hold.Admitted() &&
            RunSendDialogue("AT+CMGS=" + std::to_string(SubmitPduLength(pdu)) + "\r", pdu + kCtrlZ);
    }
    SendATCommand("AT+CMGF=1", none, 0);  // back to text mode, whatever the send did
    return sent;
}

bool EarlierTelvara::AwaitPrompt(EventPump::Clock::time_point deadline) {
    // A status line of the modem's own, or noise, may come before the prompt: the modem is
    // still going to prompt, so only a final result refuses the send.
    std::string line;
    while (TakeResponseLine(deadline, line)) {
        if (line == kPrompt)
            return true;
        if (IsFinalResult(line))
            return false;
    }
    // The prompt may still come: ESC cancels the text entry (TS 27.005 3.5.1), so the next
    // command is not taken for message text.
    Write(std::string(1, kEscape));
    return false;
}

bool EarlierTelvara::RunSendDialogue(const std::string& sendCommand, const std::string& body) {
    if (!BeginExchange(sendCommand) || !AwaitPrompt(DeadlineIn(deadlines_.prompt)) || !Write(body))
        return false;
    const auto deadline = DeadlineIn(deadlines_.report);
    std::string report;
    std::string finalLine;
    // A refused message draws a single error line instead of the report.
    if (!TakeResponseLine(deadline, report) || IsFinalResult(report))
        return false;
    if (!TakeResponseLine(deadline, finalLine))
        return false;
    return IsOkResult(finalLine) && report.find("+CMGS:") != std::string::npos;
}
