#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// telvara pin: what the SIM waits for (AT+CPIN?). telvara pin --enter: the PIN from standard
// input to the SIM, and whether it took it.
int Pin(Telvara& mm, const CliRequest& request, CliOutput& output);

// A PIN of TS 31.101 9.5: 4 to 8 digits.
bool IsPin(std::string_view pin);
// What the SIM waits for (AT+CPIN?): READY, SIM PIN, SIM PUK, ...; none when not said.
std::optional<std::string> QueryPinState(Telvara& mm);
// The PIN's tries left (AT+CPINR), where the modem says.
std::optional<int> QueryPinRetries(Telvara& mm);
// What a wrong PIN has cost, as far as the modem tells: "2 tries left before ...".
std::string CostOfWrongPin(Telvara& mm);

// The code of "+CPIN: <code>" (READY, SIM PIN, SIM PUK, ...), quotes allowed.
std::optional<std::string> PinState(std::string_view line);
// The retries left of "+CPINR: <code>,<retries>,<default retries>".
std::optional<int> PinRetries(std::string_view line);
