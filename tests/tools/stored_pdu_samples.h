#pragma once

// Stored PDUs for the tests of what telvara makes of messages read in PDU mode: texts from
// Anna at noon, and status reports of sent messages.
#include <string>
#include <vector>

#include "sms/coding.h"

namespace stored_pdu_samples {

inline const sms::Address kAnna{"+4712345678", sms::kInternationalType};
inline constexpr sms::Timestamp kNoon{2024, 3, 9, 12, 0, 0, 4, true};
inline constexpr const char* kNoonText = "24/03/09,12:00:00+04";

// The PDUs of a text; a long one in parts with the given reference.
inline std::vector<std::string> Pdus(const std::string& text, int reference = 42,
                                     const sms::Address& sender = kAnna) {
    std::vector<std::string> hex;
    for (const auto& pdu : *sms::EncodeDeliverText(sender, kNoon, text, reference))
        hex.push_back(pdu.hex);
    return hex;
}

// The status report of the message with this reference, sent to +4787654321.
inline std::string Report(int reference, int status) {
    sms::StatusReport report;
    report.messageReference = reference;
    report.recipient = {"+4787654321", sms::kInternationalType};
    report.serviceCentreTime = kNoon;
    report.dischargeTime = kNoon;
    report.status = status;
    return sms::EncodeStatusReport(report)->hex;
}

}  // namespace stored_pdu_samples
