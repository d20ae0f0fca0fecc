#pragma once

#include <optional>
#include <string>

#include "modem_error_codes.h"
#include "telvara.h"

// Why an exchange with the modem failed, in words for the user: the error code and its
// meaning ("+CMS ERROR: 330 (SMSC address unknown)") with what to do about it, or that the
// modem said nothing in time.
struct FailureCause {
    std::string words;                // empty when the modem said OK, only not as asked
    std::string hint;                 // "no service centre is set: telvara smsc --set NUMBER"
    std::optional<ModemError> error;  // set when the modem refused with an error result

    bool Refused() const { return error.has_value(); }
    bool Silent() const { return words == kNoAnswer; }

    static constexpr std::string_view kNoAnswer = "no answer";
};

FailureCause CauseOfFailure(const EarlierTelvara::ExchangeEnd& end);
