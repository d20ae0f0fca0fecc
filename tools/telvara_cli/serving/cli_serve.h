#pragma once

#include "cli_arguments.h"
#include "cli_output.h"

class MessageStore;
class Telvara;

// telvara serve: the gateway. Holds the modem in PDU mode until SIGINT or SIGTERM, receives as
// watch --exec --delete-after --catch-up does, each message committed to the store before its
// program runs and before its parts are deleted, and sends what the store holds queued.
int Serve(Telvara& mm, const CliRequest& request, CliOutput& output, MessageStore& store);

