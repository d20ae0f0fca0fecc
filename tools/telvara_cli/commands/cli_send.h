#pragma once

#include <functional>

#include "cli_arguments.h"
#include "cli_output.h"

class Telvara;

// One send, tried again as --retries allows; "sent OK" once it went, else why not.
int Sent(Telvara& mm, const CliRequest& request, CliOutput& output,
         const std::function<bool()>& send);

// telvara send: one text-mode message, or the parts of the text in PDU mode, as PlanSend
// chooses; each part is tried again as --retries allows.
int SendText(Telvara& mm, const CliRequest& request, CliOutput& output);
// telvara send --dry-run: the plan and its PDUs, without a port.
int DrySend(const CliRequest& request, CliOutput& output);
