/*
 * Runs a send attempt in a loop until it succeeds, fails for good or uses up the plan's tries.
 * Each outcome is judged from how its exchange ended and told as a warning line; only a try judged
 * repeatable goes on to the pause and the next round. The attempt and the pause are passed in as
 * callables, so the loop itself neither talks to the modem nor sleeps.
 */
#include "cli_send_retry.h"

#include "cli_errors.h"

namespace {

constexpr std::chrono::milliseconds kLongestPause = std::chrono::minutes(5);

// Rounds to the nearest tenth and leaves out a zero tenth: 5000 ms is 50 tenths, "5 s"; 1250 ms
// becomes 13 tenths, "1.3 s".
std::string Seconds(std::chrono::milliseconds pause) {
    const auto tenths = (pause.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
           " s";
}

std::string TryName(int number, const RetryPlan& plan) {
    return "try " + std::to_string(number) + " of " + std::to_string(plan.retries + 1);
}

}  // namespace

std::string WhyNotSent(const SendTry& attempt) {
    const FailureCause cause = CauseOfFailure(attempt.end);
    if (!attempt.end.sendReport.empty())
        return "the modem gave a reference, then " +
               (cause.words.empty() ? std::string("no OK") : cause.words);
    return cause.Refused()       ? "refused: " + cause.words
           : cause.words.empty() ? "not sent"
                                 : cause.words;
}

AfterTry JudgeTry(const SendTry& attempt) {
    if (attempt.sent)
        return AfterTry::Sent;
    // A reference means the network took the message, whatever came after it; silence may mean
    // that too.
    if (!attempt.end.sendReport.empty())
        return AfterTry::GiveUp;
    const auto error = ParseModemError(attempt.end.finalResult);
    return error && error->temporary ? AfterTry::TryAgain : AfterTry::GiveUp;
}

std::chrono::milliseconds PauseAfterTry(const RetryPlan& plan, int number) {
    auto wait = plan.firstPause;
    // From a first pause of 5 s, tries 1, 2 and 3 give 5, 10 and 20 s; try 7 reaches 320 s, which
    // the return cuts to 300. Stopping at the limit also keeps a high try number from overflowing
    // the value.
    for (int i = 1; i < number && wait < kLongestPause; ++i) wait *= 2;
    return std::min(wait, kLongestPause);
}

SendTry SendWithRetries(const RetryPlan& plan, CliOutput& output,
                        const std::function<SendTry()>& attempt,
                        const std::function<void(std::chrono::milliseconds)>& pause) {
    for (int number = 1;; ++number) {
        const SendTry result = attempt();
        const AfterTry next = JudgeTry(result);
        if (plan.retries == 0)
            return result;
        if (next == AfterTry::Sent) {
            output.Warning(TryName(number, plan) + ": sent");
            return result;
        }
        output.Warning(TryName(number, plan) + ": " + WhyNotSent(result));
        // Tries count from 1, so retries = 2 allows three: the third has 3 > 2 and ends the loop.
        if (next == AfterTry::GiveUp || number > plan.retries) {
            if (next == AfterTry::GiveUp)
                output.Warning(result.end.sendReport.empty() && !result.end.finalResult.empty()
                                   ? "not tried again: the cause does not pass with time"
                                   : "not tried again: the message may have gone out");
            return result;
        }
        const auto wait = PauseAfterTry(plan, number);
        output.Warning("trying again in " + Seconds(wait));
        pause(wait);
    }
}
