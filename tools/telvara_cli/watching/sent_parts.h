#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli_output.h"
#include "report_matching.h"
#include "sent_journal.h"
#include "sms/status_report.h"

// The parts that this computer sent through the modem on `port` with a report asked for: a
// report that matches one says which, and a final report settles it. Reports that the modem
// passed on while nobody watched (during the send) are kept beside them.
class SentParts {
public:
    explicit SentParts(int port);

    std::optional<SentPart> Match(const sms::StatusReport& report, CliOutput& output);
    // The part a report is about, leaving the journal as it is.
    std::optional<SentPart> Find(const sms::StatusReport& report) const;
    // Keeps a report as it came ("+CDS: ..."), for watch --catch-up.
    void KeepReport(const std::string& entry, CliOutput& output);
    // The reports kept, oldest first; they are no longer kept.
    std::vector<std::string> TakeKeptReports(CliOutput& output);

private:
    SentJournal journal_;
};
