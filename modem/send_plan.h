#pragma once

#include <functional>
#include <string>

#include "sms/coding.h"

// How a text goes out. Text mode, as the driver's SendMessage does, while the text fits one
// message in the GSM alphabet and the modem's text mode carries it unchanged; else PDU mode,
// with the SMS-SUBMIT PDUs of the coding (GSM 7-bit or UCS2, cut into parts).
struct SendPlan {
    bool textMode = false;
    std::string cp437;       // the text in code page 437, for text mode
    sms::SubmitParts parts;  // the PDU form, whichever mode is chosen
};

// Refused: a destination that is not "+" and digits or digits, a text that is not UTF-8 or
// needs more than 255 parts. `reference` is the concatenation reference of a long text;
// `statusReport` asks for a report of each part (TP-SRR).
sms::Result<SendPlan> PlanSend(const std::string& number, const std::string& text, int reference,
                               bool statusReport = false);
// As above, the reference taken from the sender's count (`nextReference`), which is asked only
// when the text needs several parts: the count goes up by one for each long message alone.
sms::Result<SendPlan> PlanSend(const std::string& number, const std::string& text,
                               const std::function<int()>& nextReference,
                               bool statusReport = false);
