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

bool EarlierTelvara::RunSendDialogue(const std::string& sendCommand, const std::string& body) {
    if (!BeginExchange(sendCommand))
        return false;
    std::string line;
    if (!TakeResponseLine(DeadlineIn(deadlines_.prompt), line)) {
        // The modem may still be waiting for the text: ESC cancels it (TS 27.005 3.5.1).
        Write(std::string(1, kEscape));
        return false;
    }
    if (line != kPrompt || !Write(body))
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
