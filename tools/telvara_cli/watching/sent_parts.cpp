/*
 * Matches status reports to the parts noted in the port's journal, and keeps reports there for
 * later. Each call loads the journal anew, so no copy is held between calls. A failed save only
 * gives a warning, and the result is still returned.
 */
#include "sent_parts.h"

#include "com_port_name.h"

SentParts::SentParts(int port) : journal_(SentJournal::PathFor(ComPortDevice(port))) {}

std::optional<SentPart> SentParts::Match(const sms::StatusReport& report, CliOutput& output) {
    auto parts = journal_.Load();
    const auto found = MatchReport(parts, report);
    if (!found)
        return std::nullopt;
    // Copied out, since the erase below would leave a reference pointing at another element or
    // past the end.
    const SentPart part = parts[*found];
    std::string error;
    // A pending report leaves its part in the journal, so that the final report can still match
    // it.
    if (report.State() != sms::DeliveryState::Pending) {
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(*found));
        if (!journal_.Save(parts, error))
            output.Warning(error);
    }
    return part;
}

std::optional<SentPart> SentParts::Find(const sms::StatusReport& report) const {
    const auto parts = journal_.Load();
    const auto found = MatchReport(parts, report);
    return found ? std::optional<SentPart>(parts[*found]) : std::nullopt;
}

void SentParts::KeepReport(const std::string& entry, CliOutput& output) {
    auto reports = journal_.LoadReports();
    reports.push_back(entry);
    std::string error;
    if (!journal_.SaveReports(reports, error))
        output.Warning(error + "; the report is not kept for watch --catch-up");
}

std::vector<std::string> SentParts::TakeKeptReports(CliOutput& output) {
    auto reports = journal_.LoadReports();
    std::string error;
    // With nothing kept, the journal is not written.
    if (!reports.empty() && !journal_.SaveReports({}, error))
        output.Warning(error);
    return reports;
}
