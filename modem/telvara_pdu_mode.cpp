/*
 * Sends, reads and lists messages as raw PDU hex, and enters the PIN. No function here sends
 * AT+CMGF, so the modem must already be in PDU mode; SendMessage, which sets text mode, undoes
 * that. A listing has two stages: ListStoredPdus issues the command and returns, then
 * TakeListedPdu, or CheckListedPdu on top of it, takes header and PDU lines from ListQueue in
 * pairs.
 */
#include <algorithm>

#include "answer_cutting.h"
#include "final_result.h"
#include "pdu_answer_cutting.h"
#include "sms/hex_text.h"
#include "sms/pdu.h"
#include "submission_checks.h"
#include "telvara.h"

namespace {

// Nothing but hex goes after the prompt, and only with the length that it has.
bool IsSubmitPdu(const std::string& pdu, int length) {
    if (!IsHexText(pdu))
        return false;
    // AT+CMGS counts the TPDU alone, without the service centre field ahead of it: 30 hex digits
    // starting with 00 are 15 octets, so the length must be 14.
    const auto tpdu = sms::TpduLength(pdu);
    return tpdu && *tpdu == length;
}

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// On failure reference keeps its old value; -1 means sent, but with no readable reference.
bool Telvara::SendSubmitPdu(const std::string& pdu, int length, int& reference) {
    if (!PortOpen() || !IsSubmitPdu(pdu, length))
        return false;
    if (!RunSendDialogue("AT+CMGS=" + std::to_string(length), pdu + kCtrlZ))
        return false;
    // The message went: a report that cannot be read does not make it fail.
    reference = MessageReferenceOf(lastEnd_.sendReport).value_or(-1);
    return true;
}

bool Telvara::ReadStoredPdu(std::int16_t index, int& status, std::string& pdu) {
    std::string header;
    std::string body;
    if (!ReadStored(index, header, body))
        return false;
    const auto fields = CutPduReadHeader(header);
    auto hex = PduOfLine(body);
    if (!fields || !hex)
        return false;
    status = fields->status;
    pdu = std::move(*hex);
    return true;
}

bool Telvara::ListStoredPdus() {
    return StartListing("AT+CMGL=4");
}

// False means either that no whole entry waits or that a bad one was removed; TakeListedPdu tells
// the two apart.
bool Telvara::CheckListedPdu(std::int16_t& index, int& status, std::string& pdu) {
    ListedPdu entry;
    if (!TakeListedPdu(entry) || !entry.problem.empty())
        return false;
    index = entry.index;
    status = entry.status;
    pdu = std::move(entry.pdu);
    return true;
}

bool Telvara::TakeListedPdu(ListedPdu& entry) {
    if (ListQueue.Count() < 2)
        return false;
    // Both lines leave the queue before either is judged, so a bad entry cannot shift the pairing
    // of later ones.
    const std::string header = ListQueue.Remove();
    const std::string body = ListQueue.Remove();
    entry = {};
    const auto listed = CutPduListHeader(header);
    auto hex = PduOfLine(body);
    if (!listed) {
        // The index, when at least that reads, names the entry that was dropped.
        if (const auto index = IndexOfListHeader(header))
            entry.index = *index;
        entry.problem = "its header does not read (" + TrimmedLine(header) + ")";
        return true;
    }
    entry.index = listed->index;
    entry.status = listed->status;
    if (!hex) {
        entry.problem =
            TrimmedLine(body).empty() ? "its PDU line is empty" : "its PDU line is not hex digits";
        return true;
    }
    entry.pdu = std::move(*hex);
    return true;
}

bool Telvara::EnterPin(const std::string& pin) {
    if (!AllDigits(pin))
        return false;
    // AT+CPIN="<pin>": the PIN stands after the nine characters before it.
    Exchange exchange(*this, "AT+CPIN=\"" + pin + "\"", deadlines_.command, {9, pin.size()});
    return exchange.Started() && exchange.TakeFinalResult() == FinalResult::Ok;
}
