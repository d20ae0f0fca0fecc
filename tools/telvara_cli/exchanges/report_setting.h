#pragma once

#include <optional>
#include <string>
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
// send --report in text mode: TP-SRR set in the first octet of AT+CSMP (TS 27.005 3.3.2,
// TS 23.040 9.2.3.5) for as long as the object lives; the modem's parameters as they were
// afterwards.
class TextModeReportRequest {
public:
    explicit TextModeReportRequest(Telvara& mm);
    ~TextModeReportRequest();
    TextModeReportRequest(const TextModeReportRequest&) = delete;
    TextModeReportRequest& operator=(const TextModeReportRequest&) = delete;

    // False when the modem did not tell or take its parameters: the send asks for no report.
    bool Asked() const { return asked_; }

private:
    Telvara& mm_;
    std::string earlier_;  // "AT+CSMP=17,167,0,0"
    bool asked_ = false;
};

// "AT+CSMP=<fo>,<vp>,<pid>,<dcs>" of "+CSMP: 17,167,0,0" with `setBits` set in <fo>; empty
// when the line does not read.
std::string CsmpCommandOf(std::string_view readAnswer, int setBits);

// send --report: the modem passes reports on, stored where it offers it, so that a report that
// comes after telvara has ended waits in the report storage (passed on directly it would reach
// nobody); the other settings stay. Told on stderr when it cannot be set.
void AskForReports(Telvara& mm, CliOutput& output);
