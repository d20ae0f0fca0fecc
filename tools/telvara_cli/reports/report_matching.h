#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sms/status_report.h"

// Status reports matched to what was sent. A report names the message it is about by its
// reference (TP-MR, which +CMGS gave) and its recipient; references go round after 256
// messages, so of several sends that fit, the one sent nearest to the report's time stamp of
// the service centre is the one.

// One part that telvara sent with a report asked for.
struct SentPart {
    int reference = 0;        // TP-MR from +CMGS, 0 to 255
    std::string recipient;    // as given to send: "+" and digits, or digits
    std::int64_t sentAt = 0;  // seconds since 1970, UTC
    int part = 1;             // of `parts`, from 1
    int parts = 1;
};

// Whether the recipient of a report is the number a message went to. The network may write
// the number in international form for one sent in national form ("+491711234567" for
// "01711234567"), so apart from the "+" and trunk zeros the shorter must end the longer.
bool SameRecipient(std::string_view sent, std::string_view reported);

// The index in `sent` of the part the report is about; none when no part fits.
std::optional<std::size_t> MatchReport(std::span<const SentPart> sent,
                                       const sms::StatusReport& report);
