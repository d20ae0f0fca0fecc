#pragma once

#include <string_view>
#include <variant>

#include "sms/deliver.h"
#include "sms/result.h"
#include "sms/status_report.h"
#include "sms/submit.h"

namespace sms {

// A PDU from a modem's storage, as AT+CMGL=4 lists it: a received message, a report, or a
// message stored to be sent, told apart by TP-MTI.
using StoredPdu = std::variant<DeliverMessage, StatusReport, SubmitMessage>;

Result<StoredPdu> DecodeStoredPdu(std::string_view hex);

}  // namespace sms
