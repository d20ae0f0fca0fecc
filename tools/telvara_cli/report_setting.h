#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "cli_output.h"

class Telvara;

// How the modem passes status reports on: AT+CNMI's <ds> (TS 27.005 3.4.1).
inline constexpr int kReportsNotPassed = 0;
inline constexpr int kReportsDirect = 1;  // "+CDS:" with the report
inline constexpr int kReportsStored = 2;  // stored, "+CDSI: <mem>,<index>"

// The values of <ds> that "+CNMI: (0-2),(0-3),(0),(0-2),(0,1)" offers; empty when it tells none.
std::vector<int> OfferedReportSettings(std::string_view testAnswer);
// The first of `preferred` that is offered; none when neither is.
std::optional<int> ChosenReportSetting(const std::vector<int>& offered,
                                       const std::vector<int>& preferred);
// The five values of "+CNMI: 2,1,0,0,0"; none when the line does not read.
std::optional<std::vector<int>> CurrentIndicationSettings(std::string_view readAnswer);

// watch: new messages announced with +CMTI, and reports passed on, directly where the modem
// offers it (a watch takes each as it comes), else stored and announced. Without a report
// setting the modem offers, only messages; that is told. False when the modem refused even that.
bool AskForMessagesAndReports(Telvara& mm, CliOutput& output);
// send --report: the modem passes reports on, stored where it offers it, so that a report that
// comes after telvara has ended waits in the report storage; the other settings stay. Told on
// stderr when it cannot be set: the network's report then reaches nobody.
void AskForReports(Telvara& mm, CliOutput& output);
