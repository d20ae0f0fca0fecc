#pragma once

#include "cli_output.h"
#include "message_store.h"

// The store's rows as telvara prints them: tab-apart fields, or with --json an object a line.
//
// A message to send: id, state, recipient, references ("12,13", "--" for none), modem ("--"
// for none), text, error, queued at, finished at; a message that waits for its next try is
// "queued (try 2 at 10:42:05)". JSON: as record_json.h makes it.
// `tagged`: serve's lines, among its messages: "outgoing" first, and "type" in JSON.
// `delivery`: what its reports say ("sent, delivered"); `waiting`: that no gateway takes it.
struct OutgoingNotes {
    std::string delivery;
    std::string waiting;
};
void ShowOutgoing(const OutgoingRecord& message, CliOutput& output, bool tagged = false,
                  const OutgoingNotes& notes = {});
// A message received: id, sender, time, parts, modem, text, received at. JSON: as
// record_json.h makes it.
void ShowReceived(const StoredReceived& message, CliOutput& output);
// A report: id, message id, modem, reference, recipient, status, TP-Status, discharge time,
// received at.
void ShowStoredReport(const StoredReport& report, CliOutput& output);

// How lines about a message to send name it: "outgoing 4".
std::string OutgoingName(const OutgoingRecord& message);
// A time of the store (UTC, ISO 8601) as a next try is shown: local "10:42:05" today, with its
// date on another day.
std::string ShownTryTime(const std::string& utc);
