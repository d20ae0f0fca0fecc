/*
 * Keeps one report for each reference, the last in the order given, and sums them up; one failed
 * part decides the whole.
 */
#include "message_delivery.h"

#include <map>

#include "sms/status_report.h"

std::string DeliveryOf(const OutgoingRecord& message, const std::vector<StoredReport>& reports) {
    // The latest report of each part, by its reference.
    std::map<int, const ReportRecord*> latest;
    for (const StoredReport& row : reports) latest[row.report.reference] = &row.report;
    if (latest.empty())
        return {};
    // Two references with one report so far give false here, so the answer is "pending" even when
    // that report says delivered.
    bool all = latest.size() >= message.references.size();
    for (const auto& [reference, report] : latest) {
        if (report->status == "failed")
            return "failed: " + std::string(sms::MeaningOfStatus(report->tpStatus).reason);
        all = all && report->status == "delivered";
    }
    return all ? "delivered" : "pending";
}
