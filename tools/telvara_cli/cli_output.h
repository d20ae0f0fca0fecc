#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses of telvara.
inline constexpr int kExitDone = 0;
inline constexpr int kExitModem = 1;  // the modem refused, did not answer in time, or no port
inline constexpr int kExitUsage = 2;

class EarlierTelvara;
class ModemHearing;
struct FailureCause;

// Where a command writes: one line per item on out, the reason for a failure on err. Each kind
// of item has its own call, so that the form of the lines is decided here alone.
struct CliOutput {
    std::ostream& out;
    std::ostream& err;
    const ModemHearing* hearing = nullptr;  // how the modem took the last command
    const EarlierTelvara* modem = nullptr;  // how its last exchange ended

    void Item(std::string_view name, std::string_view value);
    void Message(std::int16_t index, bool unread, std::string_view number,
                 std::string_view timestamp, std::string_view text);
    // A message storage: name, used, total, and the roles it has now ("read", ...).
    void Storage(std::string_view name, int used, int total,
                 const std::vector<std::string_view>& roles);
    // The network's answer to a USSD code.
    void Ussd(std::string_view text);

    // Why the modem's last exchange failed: the error code and its meaning with what to do,
    // or "no answer"; from the bytes it said when it gave no final result.
    FailureCause LastCause() const;
    // Writes "telvara: <why>: " and that cause on err, and what to do on a line of its own;
    // gives kExitModem.
    int Failed(std::string_view why);
    int Failed(std::string_view why, const FailureCause& cause);
    // Writes "telvara: <why>" on err alone and gives kExitModem.
    int Error(std::string_view why);
    // Writes "telvara: <note>" on err: something the user should know, no failure.
    void Warning(std::string_view note);
};

// A field with its tabs, line ends and backslashes escaped, so that an item stays one line.
std::string EscapedField(std::string_view text);
