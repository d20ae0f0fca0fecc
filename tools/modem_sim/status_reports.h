#pragma once

#include <string>

#include "modem_state.h"

// The network's status reports on sent messages (TS 23.040 9.2.2.3), asked for with TP-SRR:
// delivered to a number that a modem has, failed for one that nobody has, with the profile's
// TP-Status for each. A report comes after the profile's number of answers, as AT+CNMI's <ds>
// says then (TS 27.005 3.4.1).

// A report now owed for the message with `reference`, sent to `to`.
void OweReport(Modem& modem, int reference, const std::string& to, bool delivered);
// The reports due by `now`, as unsolicited lines after the answer in hand (or alone).
void DeliverDueReports(Modem& modem, std::chrono::steady_clock::time_point now);
// When the next report is due; none while none is owed.
std::optional<std::chrono::steady_clock::time_point> NextReportDue(const Modem& modem);
