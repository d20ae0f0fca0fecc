#pragma once

#include <string_view>

#include "sms/address.h"
#include "sms/pdu.h"
#include "sms/result.h"
#include "sms/timestamp.h"

namespace sms {

// What became of a sent message, by TP-Status (TS 23.040 9.2.3.15).
enum class DeliveryState {
    Delivered,  // the transaction is complete
    Pending,    // a temporary error; the service centre still tries
    Failed,     // a permanent error, or a temporary one the centre no longer tries
};

struct StatusMeaning {
    DeliveryState state = DeliveryState::Failed;
    std::string_view reason;  // "received by the recipient", "no response from the recipient"
};
StatusMeaning MeaningOfStatus(int status);

// SMS-STATUS-REPORT (TS 23.040 9.2.2.3), asked for with TP-SRR when the message was sent.
struct StatusReport {
    Address serviceCentre;        // empty when the PDU names none
    int messageReference = 0;     // TP-MR: the reference that +CMGS gave for the message
    Address recipient;            // TP-RA
    Timestamp serviceCentreTime;  // when the centre took the message (TP-SCTS)
    Timestamp dischargeTime;      // when it was delivered, or the attempt failed (TP-DT)
    int status = 0;               // TP-ST
    bool reportsCommand = false;  // TP-SRQ: the report is about an SMS-COMMAND

    DeliveryState State() const { return MeaningOfStatus(status).state; }
    std::string_view Reason() const { return MeaningOfStatus(status).reason; }
    bool operator==(const StatusReport&) const = default;
};

Result<EncodedPdu> EncodeStatusReport(const StatusReport& report);
// The SMSC field first. Parameters after TP-ST (TP-PI and what it names) are passed over.
Result<StatusReport> DecodeStatusReport(std::string_view hex);

}  // namespace sms
