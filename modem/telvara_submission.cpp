#include "final_result.h"
#include "line_framing.h"
#include "submission_checks.h"
#include "submit_pdu.h"
#include "telvara.h"

bool EarlierTelvara::SendMessage(const std::string& phonenumber, const std::string& msg) {
    if (!PortOpen() || !IsDialString(phonenumber) || !IsSendableText(msg))
        return false;
    std::string none;
    if (!SendATCommand("AT+CMGF=1", none, 0))
        return false;
    return RunSendDialogue("AT+CMGS=" + phonenumber, msg + kCtrlZ);
}

bool EarlierTelvara::SendMessageTPDU(const std::string& phonenumber, const std::string& msg) {
    if (!PortOpen() || !IsPduDestination(phonenumber) || !IsPduUserData(msg))
        return false;
    std::string none;
    if (!SendATCommand("AT+CMGF=0", none, 0))
        return false;
    const std::string pdu = BuildSubmitPdu(phonenumber, msg);
    const bool sent =
        RunSendDialogue("AT+CMGS=" + std::to_string(SubmitPduLength(pdu)), pdu + kCtrlZ);
    const ExchangeEnd sendEnd = lastEnd_;  // the send's answer, not the mode's
    SendATCommand("AT+CMGF=1", none, 0);   // back to text mode, whatever the send did
    lastEnd_ = sendEnd;
    return sent;
}

bool EarlierTelvara::AwaitPrompt(Exchange& exchange) {
    // A status line of the modem's own, or noise, may come before the prompt: the modem is
    // still going to prompt, so only a final result refuses the send.
    std::string line;
    while (exchange.TakeLine(line)) {
        if (line == kPrompt)
            return true;
        if (IsFinalResult(line))
            return false;
    }
    // The prompt may still come: ESC cancels the text entry (TS 27.005 3.5.1), so the next
    // command is not taken for message text.
    exchange.Write(std::string(1, kEscape));
    return false;
}

bool EarlierTelvara::RunSendDialogue(const std::string& sendCommand, const std::string& body) {
    Exchange exchange(*this, sendCommand, deadlines_.prompt);
    if (!exchange.Started() || !AwaitPrompt(exchange))
        return false;
    exchange.NextStep(deadlines_.report);
    if (!exchange.Write(body))
        return false;
    // The report is the first "+CMGS:" line, then the final result; status lines of the
    // modem's own may come before or between them while the network takes its time. A refused
    // message draws a final error result instead, which ends the send at once.
    std::string report;
    if (!exchange.TakeLineWith("+CMGS:", report))
        return false;
    lastEnd_.sendReport = report;
    return exchange.TakeFinalResult() == FinalResult::Ok;
}
