#pragma once

#include <string_view>
#include <variant>

#include "sms_deliver.h"
#include "sms_result.h"
#include "sms_status_report.h"
#include "sms_submit.h"

namespace sms {

// A PDU from a modem's storage, as AT+CMGL=4 lists it: a received message, a report, or a
// message stored to be sent, told apart by TP-MTI.
using StoredPdu = std::variant<DeliverMessage, StatusReport, SubmitMessage>;

Result<StoredPdu> DecodeStoredPdu(std::string_view hex);

}  // namespace sms
