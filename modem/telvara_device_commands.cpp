/*
 * Runs the device commands, each as one exchange with the modem. Settings and deletions expect no
 * information line before the final result. Identity queries take exactly one line, whatever it
 * says, while clock, number and signal queries search for their prefix and so pass over an echo or
 * a stray line.
 */
#include "answer_cutting.h"
#include "command_text_checks.h"
#include "final_result.h"
#include "line_framing.h"
#include "telvara.h"

namespace {
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}
}  // namespace

// Needs echo off: an echoed command would fill the single line, and the value after it would stand
// where OK is expected, so the query fails.
bool EarlierTelvara::QueryLine(const std::string& command, std::string& line) {
    // SendATCommand fills its response on failure too; the local copy keeps `line` untouched then.
    std::string response;
    // Only the prompt "> " lacks a CR LF; it is no answer to a query.
    if (!SendATCommand(command, response, 1) || response.find(kCrLf) == std::string::npos)
        return false;
    line = response;
    return true;
}

bool EarlierTelvara::QueryPrefixedLine(const std::string& command, std::string_view prefix,
                                       std::string& line) {
    Exchange exchange(*this, command, deadlines_.command);
    std::string taken;
    std::string result;
    // OK must follow the prefixed line directly; a second information line there makes the query
    // fail.
    if (!exchange.Started() || !exchange.TakeLineWith(prefix, taken) ||
        !exchange.TakeLine(result) || !IsOkResult(result))
        return false;
    line = std::move(taken);
    return true;
}

bool EarlierTelvara::QueryValue(const std::string& command, CutRule cut, std::string& value) {
    std::string line;
    if (!QueryLine(command, line))
        return false;
    value = cut(line);
    return true;
}

bool EarlierTelvara::DeleteMessage(std::int16_t index) {
    std::string none;
    return SendATCommand("AT+CMGD=" + std::to_string(index), none, 0);
}

bool EarlierTelvara::GetClock(std::string& clock) {
    std::string line;
    if (!QueryPrefixedLine("AT+CCLK?", "+CCLK:", line))
        return false;
    clock = ClockValue(line);
    return true;
}

bool EarlierTelvara::GetManufacturerID(std::string& manufacturer) {
    return QueryValue("AT+CGMI", TrimmedLine, manufacturer);
}

bool EarlierTelvara::GetModelID(std::string& model) {
    return QueryValue("AT+CGMM", TrimmedLine, model);
}

bool EarlierTelvara::GetRevisionID(std::string& revision) {
    return QueryValue("AT+CGMR", TrimmedLine, revision);
}

bool EarlierTelvara::GetSerialNumber(std::string& serial) {
    return QueryValue("AT+CGSN", TrimmedLine, serial);
}

bool EarlierTelvara::GetSubscriberIdentity(std::string& imsi) {
    return QueryValue("AT+CIMI", TrimmedLine, imsi);
}

bool EarlierTelvara::GetSubscriberNumber(std::string& subscriber) {
    std::string line;
    if (!QueryPrefixedLine("AT+CNUM", "+CNUM:", line))
        return false;
    // An answer that ended in OK may still hold no number that can be cut out.
    auto number = SubscriberNumber(line);
    if (!number)
        return false;
    subscriber = std::move(*number);
    return true;
}

bool EarlierTelvara::SetCharacterSet(const std::string& characterset) {
    std::string none;
    // The check comes first, so a refused name is never written to the port.
    return IsCharacterSetName(characterset) &&
           SendATCommand("AT+CSCS=" + Quoted(characterset), none, 0);
}

bool EarlierTelvara::SetClock(const std::string& clock) {
    std::string none;
    return IsModemClock(clock) && SendATCommand("AT+CCLK=" + Quoted(clock), none, 0);
}

bool Telvara::GetSignalQuality(std::int16_t& strength) {
    std::string line;
    if (!QueryPrefixedLine("AT+CSQ", "+CSQ:", line))
        return false;
    const auto value = SignalStrength(line);
    if (!value)
        return false;
    strength = *value;
    return true;
}

bool Telvara::SetEcho(bool echo) {
    if (!PortOpen())
        return false;
    std::string none;
    // The result is ignored: with echo on, "ATE0" comes back first and is taken as the final line,
    // so SendATCommand returns false even when OK follows.
    SendATCommand(echo ? "ATE1" : "ATE0", none, 0);
    return true;
}

bool Telvara::SetNewMessageIndication(std::int16_t nmi) {
    if (!PortOpen())
        return false;
    std::string none;
    // An `nmi` of 1 sends "AT+CNMI=2,1,0,0,0"; its range is left to the modem to judge.
    return SendATCommand("AT+CNMI=2," + std::to_string(nmi) + ",0,0,0", none, 0);
}
