#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// Exit statuses of telvara.
inline constexpr int kExitDone = 0;
inline constexpr int kExitModem = 1;  // the modem refused, did not answer in time, or no port
inline constexpr int kExitUsage = 2;

class ModemHearing;

// Where a command writes: one line per item on out, the reason for a failure on err.
struct CliOutput {
    std::ostream& out;
    std::ostream& err;
    const ModemHearing* hearing = nullptr;  // how the modem took the last command

    void Item(std::string_view name, std::string_view value);
    void Message(std::int16_t index, bool unread, std::string_view number,
                 std::string_view timestamp, std::string_view text);
    // Writes "telvara: <why>: " and how the modem took the last command ("no answer", or
    // "refused (...)") on err; gives kExitModem.
    int Failed(std::string_view why);
    // Writes "telvara: <why>" on err alone and gives kExitModem.
    int Error(std::string_view why);
};

// A field with its tabs, line ends and backslashes escaped, so that an item stays one line.
std::string EscapedField(std::string_view text);
