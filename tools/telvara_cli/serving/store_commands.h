#pragma once

#include <memory>
#include <string>

#include "cli_arguments.h"
#include "cli_output.h"

#include "abandoned_sends.h"

class MessageStore;

// The commands of the store, which open no port.

// The store that --store, $TELVARA_STORE or the default names; none when it cannot be opened
// (told on err).
std::unique_ptr<MessageStore> OpenStore(const CliRequest& request, CliOutput& output);

// send --queue NUMBER TEXT: checked as a send is, queued, its id printed ("queued 17").
int QueueSend(const CliRequest& request, CliOutput& output, MessageStore& store);
// outbox [ID] [--state S] [--limit N] [--json], outbox --retry ID, outbox --cancel ID;
// inbox [--limit N] [--json]; reports [--limit N] [--json].
int ShowOutbox(const CliRequest& request, CliOutput& output, MessageStore& store);
int ShowInbox(const CliRequest& request, CliOutput& output, MessageStore& store);
int ShowReports(const CliRequest& request, CliOutput& output, MessageStore& store);
// status [--json]: every gateway on the store, what it last heard of its modem, its day.
int ShowStatus(const CliRequest& request, CliOutput& output, MessageStore& store);

// send while the serve of `modem` holds its port: queued for it, and its outcome waited for and
// printed as a send of this program prints it, with the same exit status. False in `handled`
// when no serve holds it (the port is in use by another program).
int SendThroughGateway(const CliRequest& request, CliOutput& output, MessageStore& store,
                       const std::string& modem, bool& handled);
