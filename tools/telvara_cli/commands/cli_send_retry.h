#pragma once

#include <chrono>
#include <functional>

#include "cli_output.h"
#include "telvara.h"

// Sending again (send --retries N), never twice: only when the modem refused the message before
// it gave a reference (a final error before any "+CMGS:"), with a cause that passes (network
// timeout, SIM busy, the 500s). Once a reference came the message may have gone out.

struct SendTry {
    bool sent = false;
    EarlierTelvara::ExchangeEnd end;  // how the send ended
};

enum class AfterTry { Sent, TryAgain, GiveUp };
AfterTry JudgeTry(const SendTry& attempt);
// Why a try failed, as its line says it: "refused: +CMS ERROR: 332 (network timeout)".
std::string WhyNotSent(const SendTry& attempt);

struct RetryPlan {
    int retries = 0;
    std::chrono::milliseconds firstPause{5000};  // doubles after each try
};
// The pause after try `number` (from 1): the first pause, doubled after each try, at most 5 min.
std::chrono::milliseconds PauseAfterTry(const RetryPlan& plan, int number);

// Tries until the message is sent, a try may not be repeated, or the plan's tries are used up;
// each try and each pause is told on stderr. The last try's outcome.
SendTry SendWithRetries(const RetryPlan& plan, CliOutput& output,
                        const std::function<SendTry()>& attempt,
                        const std::function<void(std::chrono::milliseconds)>& pause);
