#include "send_plan.h"

#include <algorithm>

#include "cp437_codec.h"
#include "submission_checks.h"

namespace {

// Text mode writes the text raw into the command line: a control character (a line break
// too, which some modems take for the end of a line of text entry) may not arrive as typed.
bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool FitsTextMode(const std::string& text, const sms::SubmitParts& parts, std::string& cp437) {
    if (parts.alphabet != sms::Alphabet::Gsm7 || parts.pdus.size() != 1 ||
        HasControlCharacter(text))
        return false;
    auto bytes = Cp437OfUtf8(text);
    if (!bytes)
        return false;
    cp437 = std::move(*bytes);
    return true;
}

}  // namespace

sms::Result<SendPlan> PlanSend(const std::string& number, const std::string& text, int reference,
                               bool statusReport) {
    if (!IsDialString(number))
        return sms::Result<SendPlan>::Failure("NUMBER must be digits, optionally with \"+\" first");
    auto parts = sms::EncodeSubmitText(number, text, {reference, statusReport});
    if (!parts)
        return sms::Result<SendPlan>::Failure(parts.error);
    SendPlan plan;
    plan.parts = std::move(*parts);
    plan.textMode = FitsTextMode(text, plan.parts, plan.cp437);
    return sms::Success(std::move(plan));
}

sms::Result<SendPlan> PlanSend(const std::string& number, const std::string& text,
                               const std::function<int()>& nextReference, bool statusReport) {
    auto plan = PlanSend(number, text, 0, statusReport);
    if (!plan || plan->parts.pdus.size() < 2)
        return plan;
    return PlanSend(number, text, nextReference(), statusReport);
}
