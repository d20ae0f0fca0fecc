#pragma once

#include <optional>
#include <string>

#include "report_matching.h"
#include "sms/status_report.h"

// A status report as telvara hands it on (a line, a JSON object, a program's input).
struct ShownReport {
    std::optional<int> index;  // in the report storage; none for one the modem passed on (+CDS)
    int reference = 0;         // TP-MR of the message it reports on
    std::string recipient;
    std::string status;  // "delivered", "pending", "failed"
    std::string reason;  // what TP-Status says, "received by the recipient"
    int tpStatus = 0;
    std::string dischargeTime;     // ISO 8601: when delivered, or when the attempt failed
    std::string dischargeStamp;    // the same as a line shows it, as text mode writes it
    std::string submitTime;        // ISO 8601: when the service centre took the message (TP-SCTS)
    std::optional<SentPart> sent;  // the part telvara sent that the report is about, when known
    std::string rawDischargeTime;  // the stamp as read when it names no valid time; else empty
};

// "delivered", "pending" or "failed".
const char* DeliveryStateName(sms::DeliveryState state);

ShownReport ShownOfReport(const sms::StatusReport& report, std::optional<int> index,
                          std::optional<SentPart> sent = std::nullopt);

// "delivered: received by the recipient (reference 17)", with the part when it is known.
std::string ReportText(const ShownReport& report);
