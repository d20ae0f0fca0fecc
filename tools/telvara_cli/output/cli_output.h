#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "send_result.h"
#include "serial_port_list.h"
#include "shown_message.h"
#include "shown_report.h"

// Exit statuses of telvara.
inline constexpr int kExitDone = 0;
inline constexpr int kExitModem = 1;  // the modem refused, did not answer in time, or no port
inline constexpr int kExitUsage = 2;

class EarlierTelvara;
class LogLines;
class ModemHearing;
struct FailureCause;

using NamedValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where a command writes: one line per item on out (or, with --json, one JSON object), the
// reason for a failure on err. Each kind of item has its own call, so that the form of the
// lines is decided here alone.
struct CliOutput {
    std::ostream& out;
    std::ostream& err;
    const ModemHearing* hearing = nullptr;  // how the modem took the last command
    const EarlierTelvara* modem = nullptr;  // how its last exchange ended
    bool json = false;                      // --json
    LogLines* log = nullptr;  // serve: what goes on err goes as log lines, with time and level
    // The port as the user gave it ("COM1 (/dev/ttyS0)", a path as given), once it answered:
    // every error names it first, so that a script's log says which modem failed.
    std::string port = {};

    void Item(std::string_view name, std::string_view value);
    // Several values of one thing (info): a line each, "--" for none; one object in JSON.
    void Items(const NamedValues& items);
    void Signal(int rssi);
    // A message as text mode reads it.
    void Message(std::int16_t index, bool unread, std::string_view number,
                 std::string_view timestamp, std::string_view text);
    // A message read in PDU mode, a long one joined, or as text mode reads it; a status report.
    void Shown(const ShownMessage& message);
    void Shown(const ShownReport& report);
    // A message storage: name, used, total, and the roles it has now ("read", ...).
    void Storage(std::string_view name, int used, int total,
                 const std::vector<std::string_view>& roles);
    void Port(const SerialPortDescription& port, std::optional<int> comPort);
    // A part of a send that went: "part 1/2 17" as it goes, in lines alone.
    void SentPart(std::size_t part, std::size_t count, std::optional<int> reference);
    // The send as a whole: "sent OK", or its JSON object.
    void Sent(const SendResult& result);
    // The network's answer to a USSD code.
    void Ussd(std::string_view text);

    // Why the modem's last exchange failed: the error code and its meaning with what to do,
    // or "no answer"; from the bytes it said when it gave no final result.
    FailureCause LastCause() const;
    // Writes "telvara: <why>: " and that cause on err, and what to do on a line of its own;
    // gives kExitModem.
    int Failed(std::string_view why);
    int Failed(std::string_view why, const FailureCause& cause);
    // Writes "telvara: <port>: <why>" on err alone (without a port, "telvara: <why>") and
    // gives kExitModem.
    int Error(std::string_view why);
    // Writes "telvara: <note>" on err: something the user should know, no failure.
    void Warning(std::string_view note);
    // An event (a message kept, sent, a store made): with a log, a line of level info; else
    // as a warning.
    void Info(std::string_view note);
};
