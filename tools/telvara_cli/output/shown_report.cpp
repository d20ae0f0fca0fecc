/*
 * Flattens a decoded status report, with the sent part it was matched to if there is one, into
 * fields ready for output, and makes a one-line sentence of them. The sentence reuses the stored
 * status word, so the wording is decided in one place.
 */
#include "shown_report.h"

const char* DeliveryStateName(sms::DeliveryState state) {
    switch (state) {
        case sms::DeliveryState::Delivered:
            return "delivered";
        case sms::DeliveryState::Pending:
            return "pending";
        // Leaves the switch instead of returning, so that a value outside the three cases also
        // ends in a string.
        case sms::DeliveryState::Failed:
            break;
    }
    return "failed";
}

ShownReport ShownOfReport(const sms::StatusReport& report, std::optional<int> index,
                          std::optional<SentPart> sent) {
    return {index,
            report.messageReference,
            report.recipient.text,
            DeliveryStateName(report.State()),
            std::string(report.Reason()),
            report.status,
            report.dischargeTime.Iso8601(),
            report.dischargeTime.ShownText(),
            report.serviceCentreTime.Iso8601(),
            std::move(sent),
            report.dischargeTime.RawText()};
}

std::string ReportText(const ShownReport& report) {
    std::string text =
        report.status + ": " + report.reason + " (reference " + std::to_string(report.reference);
    // A message of one part gets no part number; the second of three ends "(reference 17, part 2
    // of 3)".
    if (report.sent && report.sent->parts > 1)
        text += ", part " + std::to_string(report.sent->part) + " of " +
                std::to_string(report.sent->parts);
    return text + ")";
}
