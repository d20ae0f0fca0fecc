#pragma once

#include "sms/status_report.h"

// Whether a status report decoded from its own encoding is the one encoded, apart from what an
// encoding cannot carry: stamp digits that are not decimal (written as zeros), the type of an
// empty service centre, and a "+" that a text-mode report put before a number whose type is
// not international.
inline bool SameAfterRoundTrip(const sms::StatusReport& first, sms::StatusReport again) {
    if (!first.serviceCentreTime.decimal)
        again.serviceCentreTime = first.serviceCentreTime;
    if (!first.dischargeTime.decimal)
        again.dischargeTime = first.dischargeTime;
    if (first.serviceCentre.text.empty() && again.serviceCentre.text.empty())
        again.serviceCentre.type = first.serviceCentre.type;
    if (first.recipient.text == "+" + again.recipient.text)
        again.recipient.text = first.recipient.text;
    return again == first;
}
