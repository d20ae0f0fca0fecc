#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

class MessageStore;
class Telvara;

// telvara serve: the gateway. Holds the modem in PDU mode until SIGINT or SIGTERM, receives as
// watch --exec --delete-after --catch-up does, each message committed to the store before its
// program runs and before its parts are deleted, and sends what the store holds queued.
int Serve(Telvara& mm, const CliRequest& request, CliOutput& output, MessageStore& store);

// A serve killed between the "> " prompt and its Ctrl-Z leaves the modem taking the text of a
// message: ESC ends that without sending it (TS 27.005 3.5.1), and a modem in command mode
// passes over a line that is not a command. Waits a moment for an answer to it.
void CancelUnfinishedSend(Telvara& mm);
