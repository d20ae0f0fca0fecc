#include "cli_errors.h"

#include "final_result.h"

FailureCause CauseOfFailure(const EarlierTelvara::ExchangeEnd& end) {
    if (end.finalResult.empty())
        return {std::string(FailureCause::kNoAnswer), {}, std::nullopt};
    auto error = ParseModemError(end.finalResult);
    if (!error)
        return {};  // OK: the answer was there, only not what the command needed
    if (error->family == ErrorFamily::Plain)
        return {"ERROR (the modem gave no code)", {}, error};
    return {error->Describe(), std::string(error->hint), error};
}
