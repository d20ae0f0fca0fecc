#pragma once

#include <string>

#include "sms/status_report.h"

// Whether a status report decoded from its own encoding is the one encoded, apart from what an
// encoding cannot carry: stamp digits that are not decimal (written as zeros), the type of an
// empty service centre, and the "+" of a text-mode report, which goes by <tora> 145 alone
// while a PDU goes by the type's number bits.
inline bool SameAfterRoundTrip(const sms::StatusReport& first, sms::StatusReport again) {
    if (!first.serviceCentreTime.decimal)
        again.serviceCentreTime = first.serviceCentreTime;
    if (!first.dischargeTime.decimal)
        again.dischargeTime = first.dischargeTime;
    if (first.serviceCentre.text.empty() && again.serviceCentre.text.empty())
        again.serviceCentre.type = first.serviceCentre.type;
    const auto digits = [](const std::string& text) {
        return text.starts_with('+') ? text.substr(1) : text;
    };
    if (digits(first.recipient.text) == digits(again.recipient.text))
        again.recipient.text = first.recipient.text;
    return again == first;
}
