#pragma once

#include <optional>
#include <string>

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// serve --pin-file FILE: the SIM's PIN, read from a file that only its owner may read (0600
// or 0400, ours, no link), or from a systemd credential (LoadCredential=, in
// $CREDENTIALS_DIRECTORY). None, with the reason, when it is neither or holds no PIN.
std::optional<std::string> ReadPinFile(const std::string& path, std::string& error);

// When the SIM asks for its PIN (AT+CPIN? says SIM PIN), the PIN of --pin-file is entered,
// once: never when the SIM is READY, and never when a wrong PIN was entered before (the PIN's
// tries left below three, AT+CPINR), so that the PUK is never at risk. False, told on err,
// when the SIM still waits: serve then ends.
bool EnterPinWhenAsked(Telvara& mm, const CliRequest& request, CliOutput& output);
