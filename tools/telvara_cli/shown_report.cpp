/*
 * Turns a status report into the texts and numbers that are shown, along with the sent part it
 * belongs to, if given.
 */
#include "shown_report.h"

const char* DeliveryStateName(sms::DeliveryState state) {
    switch (state) {
        case sms::DeliveryState::Delivered:
            return "delivered";
        case sms::DeliveryState::Pending:
            return "pending";
        case sms::DeliveryState::Failed:
            break;
    }
    // Failed shares this return with a value outside the enumeration, so that the function gives a
    // name in each case.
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
            report.serviceCentreTime.Iso8601(),
            std::move(sent)};
}
