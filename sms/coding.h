#pragma once

// The coding of short messages (TS 23.038, TS 23.040) for PDU mode (TS 27.005), in one include.
//
//   Sending:   EncodeSubmitText(destination, text, {reference, statusReport})
//              -> the SMS-SUBMIT PDUs (hex and AT+CMGS length) of a text, cut into parts.
//   Reading:   DecodeStoredPdu(hex) -> a DeliverMessage, StatusReport or SubmitMessage;
//              JoinMessages({index, DeliverMessage}...) -> whole messages with their indexes;
//              ReadStoredMessages({index, stat, pdu}...) -> all that a storage holds, joined;
//              PendingParts: new parts held until their message is whole or waited for.
//   The network's side: DecodeSubmit(hex), EncodeDeliver(message), EncodeDeliverText(...),
//              EncodeStatusReport(report).
//
// Text is UTF-8 throughout; functions that can refuse their input return a Result whose
// `error` says why.

#include "sms/address.h"
#include "sms/data_coding.h"
#include "sms/deliver.h"
#include "sms/joining.h"
#include "sms/pending_parts.h"
#include "sms/pdu.h"
#include "sms/result.h"
#include "sms/status_report.h"
#include "sms/stored_messages.h"
#include "sms/stored_pdu.h"
#include "sms/submit.h"
#include "sms/text_parts.h"
#include "sms/timestamp.h"
#include "sms/user_data.h"
#include "sms/utf8.h"
#include "sms/visible_text.h"
