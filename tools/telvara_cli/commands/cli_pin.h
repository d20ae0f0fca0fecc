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

// The code of "+CPIN: <code>" (READY, SIM PIN, SIM PUK, ...), quotes allowed.
std::optional<std::string> PinState(std::string_view line);
// The retries left of "+CPINR: <code>,<retries>,<default retries>".
std::optional<int> PinRetries(std::string_view line);
