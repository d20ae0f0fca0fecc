#pragma once

// The coding of short messages (TS 23.038, TS 23.040) for PDU mode (TS 27.005), in one include.
//
//   Sending:   EncodeSubmitText(destination, text, {reference, statusReport})
//              -> the SMS-SUBMIT PDUs (hex and AT+CMGS length) of a text, cut into parts.
//   Reading:   DecodeStoredPdu(hex) -> a DeliverMessage, StatusReport or SubmitMessage;
//              JoinMessages({index, DeliverMessage}...) -> whole messages with their indexes.
//   The network's side: DecodeSubmit(hex), EncodeDeliver(message), EncodeDeliverText(...),
//              EncodeStatusReport(report).
//
// Text is UTF-8 throughout; functions that can refuse their input return a Result whose
// `error` says why.

#include "sms_address.h"
#include "sms_data_coding.h"
#include "sms_deliver.h"
#include "sms_joining.h"
#include "sms_pdu.h"
#include "sms_result.h"
#include "sms_status_report.h"
#include "sms_stored_pdu.h"
#include "sms_submit.h"
#include "sms_text_parts.h"
#include "sms_timestamp.h"
#include "sms_user_data.h"
#include "sms_utf8.h"
