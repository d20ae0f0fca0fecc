#pragma once

#include "cli_output.h"
#include "message_store.h"

// The store's rows as telvara prints them: tab-apart fields, or with --json an object a line.
//
// A message to send: id, state, recipient, references ("12,13", "--" for none), modem ("--"
// for none), text, error. JSON: id, to, text, state, references, modem, error.
// `tagged`: serve's lines, among its messages: "outgoing" first, and "type" in JSON.
void ShowOutgoing(const OutgoingRecord& message, CliOutput& output, bool tagged = false);
// A message received: id, sender, time, parts, modem, text. JSON: id, from, time, text, parts,
// modem.
void ShowReceived(const StoredReceived& message, CliOutput& output);
