/*
 * Sends the queued messages of one modem, one for each SendNext, and records how each ended. While
 * one message goes out, ClaimAhead stores the end of the one before and claims the next;
 * TakeClaimed collects both on the following call. A message's end waits in ended_, moves to
 * inClaim_ while ClaimAhead has it, and to behind_ when the store refused it. Without ClaimAhead
 * the same work is done by ClaimNow between the sends. LetGo stores what ends it can and gives
 * back a message claimed but not sent.
 */
#include "outbox_sending.h"

#include <algorithm>

#include "answer_cutting.h"
#include "claim_ahead.h"
#include "cli_errors.h"
#include "cli_send_plan.h"
#include "cli_send_retry.h"
#include "sms/text_parts.h"
#include "store_lines.h"
#include "telvara.h"

namespace {

std::string PartName(std::size_t part, std::size_t count) {
    return "part " + std::to_string(part) + "/" + std::to_string(count);
}

// What became of a send that did not end in a reference and OK: `unknown` when the message may
// have gone out (a reference came without the OK, or no final answer came), else `failed`.
std::pair<std::string, std::string> NotSent(const SendTry& last, const std::string& what) {
    if (!last.end.sendReport.empty())
        return {kUnknown, "the modem gave a reference (" + TrimmedLine(last.end.sendReport) +
                              ") but did not end the send with OK, so " + what +
                              " may have gone out"};
    const FailureCause cause = CauseOfFailure(last.end);
    if (last.end.finalResult.empty())
        return {kUnknown, "the modem did not answer the send of " + what + ", so it may have gone out"};
    std::string error = (cause.Refused() ? "the network refused " + what : what + " was not sent") +
                        (cause.words.empty() ? "" : ": " + cause.words);
    return {kFailed, error};
}

// A plain comparison of leading characters: "+1555" fits "+15550100" but not "15550100". An empty
// list fits nothing, which is why an empty --deny refuses no number, while --allow has to be
// tested for being empty.
bool BeginsWithOne(const std::string& number, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return number.starts_with(prefix); });
}

// Why the gateway's settings do not let the message go to `to`; empty when they do.
std::string NotAllowed(const CliRequest& request, const std::string& to) {
    if (!request.allow.empty() && !BeginsWithOne(to, request.allow))
        return "the number " + to + " is not among the numbers allowed (--allow)";
    // Tested after --allow, so a number that both lists fit is refused.
    if (BeginsWithOne(to, request.deny))
        return "the number " + to + " is refused (--deny)";
    return {};
}

}  // namespace

OutboxSending::OutboxSending(Telvara& mm, MessageStore& store, std::string modem,
                             const CliRequest& request, CliOutput& output,
                             std::function<bool()> stop)
    : mm_(mm),
      store_(store),
      modem_(std::move(modem)),
      request_(request),
      output_(output),
      stop_(std::move(stop)),
      ahead_(std::make_unique<ClaimAhead>(store.Location())) {
    // Without a connection of its own, each claim is made between the sends.
    if (!ahead_->Usable())
        ahead_.reset();
}


// Defined here, where ClaimAhead is a complete type, as deleting it through ahead_ requires.
OutboxSending::~OutboxSending() = default;

// The order matters: what was claimed ahead is used before anything new is claimed, and ClaimNext
// starts before Send so that the store's work runs during the slow exchange with the modem. False
// means that there was no message to send or that the store gave none.
bool OutboxSending::SendNext() {
    TakeClaimed();
    // Emptied as it is taken, so that LetGo cannot give back a message that is already being sent.
    std::optional<OutgoingRecord> message = std::exchange(next_, std::nullopt);
    if (!message)
        message = ClaimNow();
    if (!message)
        return false;
    // Forgotten once a message was claimed, so the same error is told again if it returns later.
    lastStoreError_.clear();
    ClaimNext();
    Send(std::move(*message));
    return true;
}

// Ends the store refused earlier go first, then the latest end together with the new claim in one
// call. While an end is still refused no further message is claimed here.
std::optional<OutgoingRecord> OutboxSending::ClaimNow() {
    if (!KeepBehind())
        return std::nullopt;
    std::optional<OutgoingRecord> message;
    if (ended_) {
        bool kept = false;
        message = store_.FinishAndClaim(
            {ended_->id, ended_->state, ended_->error, ended_->references}, modem_, identity_,
            kept);
        // ended_ is left set, so the next call tries the same end again.
        if (!kept)
            return EndRefused(*ended_), std::nullopt;
        EndKept(*ended_);
        ended_.reset();
    } else {
        message = store_.Claim(modem_, identity_);
    }
    if (!message) {
        // An error once, not every poll.
        if (!store_.Error().empty() && store_.Error() != lastStoreError_)
            output_.Warning(store_.Error());
        lastStoreError_ = store_.Error();
    }
    return message;
}

// Does nothing while refused ends wait in behind_: those go through store_ in KeepBehind first.
// ended_ is empty when the last message was postponed, since the store already has its new state;
// the claim is then started without an end.
void OutboxSending::ClaimNext() {
    if (!ahead_ || !behind_.empty())
        return;
    std::optional<MessageStore::FinishedSend> finished;
    if (ended_)
        finished = {ended_->id, ended_->state, ended_->error, ended_->references};
    // Held until TakeClaimed learns whether the store took it; on a refusal this copy goes to
    // behind_.
    inClaim_ = std::exchange(ended_, std::nullopt);
    ahead_->Start(finished, modem_, identity_);
}

void OutboxSending::TakeClaimed() {
    if (!ahead_ || !ahead_->Started())
        return;
    ClaimAhead::Result result = ahead_->Take();
    if (inClaim_) {
        if (result.kept) {
            EndKept(*inClaim_);
        } else {
            // Told here and not by EndRefused, because the error came with the result of
            // ClaimAhead and is not store_'s own. The shared endRefused_ still keeps it to one
            // warning.
            if (!endRefused_)
                output_.Warning(result.error + "; the message " + std::to_string(inClaim_->id) +
                                " stays sending in the store until it takes its end (unknown "
                                "should serve stop before)");
            endRefused_ = true;
            behind_.push_back(*inClaim_);
        }
        inClaim_.reset();
    }
    // A claim that failed is made again between the sends, where its error is told.
    next_ = std::move(result.claimed);
}

// Stores the refused ends oldest first and stops at the first one refused again, leaving it and
// those after it for the next call.
bool OutboxSending::KeepBehind() {
    while (!behind_.empty()) {
        const OutgoingRecord& message = behind_.front();
        if (!store_.Finish(message.id, message.state, message.error, &message.references))
            return EndRefused(message), false;
        // `message` refers to the front element, so it must be used before the erase.
        EndKept(message);
        behind_.erase(behind_.begin());
    }
    return true;
}

// Collects the running claim first, because its end may turn out refused and join behind_. A
// message claimed with it stays in next_ for SendNext or LetGo.
void OutboxSending::KeepEnd() {
    TakeClaimed();
    if (!KeepBehind() || !ended_)
        return;
    if (!store_.Finish(ended_->id, ended_->state, ended_->error, &ended_->references))
        return EndRefused(*ended_);
    EndKept(*ended_);
    ended_.reset();
}

// KeepEnd has to come before the look at next_: its TakeClaimed may be what puts a message there,
// and that one would otherwise stay claimed.
void OutboxSending::LetGo() {
    KeepEnd();
    if (next_ && !store_.Unclaim(next_->id))
        output_.Warning(store_.Error() + "; outgoing " + std::to_string(next_->id) +
                        " stays sending in the store (unknown when serve starts again)");
    next_.reset();
}

// Speaks only when a refusal was told before, and clears the flag so that a later refusal is told
// anew.
void OutboxSending::EndKept(const OutgoingRecord& message) {
    if (endRefused_)
        output_.Warning("the end of outgoing message " + std::to_string(message.id) +
                        " is kept in the store now: " + message.state);
    endRefused_ = false;
}

// The same end is tried again and again, so the refusal is told once until EndKept clears the
// flag.
void OutboxSending::EndRefused(const OutgoingRecord& message) {
    if (!endRefused_)
        output_.Warning(store_.Error() + "; the message " + std::to_string(message.id) +
                        " stays sending in the store until it takes its end (unknown should "
                        "serve stop before)");
    endRefused_ = true;
}

// Takes a message already claimed. Each way out either records an end through Finish or puts the
// message back in the queue through Postpone, PostponeRest or StopBefore, which turn to Finish
// with a failure when the store does not take that.
void OutboxSending::Send(OutgoingRecord message) {
    if (const std::string refused = NotAllowed(request_, message.to); !refused.empty())
        return Finish(message, kFailed, refused);
    // The rest of a long message goes under the reference its first parts carried.
    std::optional<int> concatenation = message.concatenation;
    const auto plan = PlanSend(
        message.to, message.text,
        [&] {
            // Kept outside the lambda, so that a repeated call gives the same number and the calls
            // that queue the rest can hand it on to the next try.
            if (concatenation)
                return *concatenation;
            // A store that cannot count: a reference at random, as a fresh count starts.
            const auto reference = store_.NextConcatenationReference(modem_);
            if (!reference)
                output_.Warning(store_.Error());
            concatenation = reference.value_or(sms::NextConcatenationReference(std::nullopt));
            return *concatenation;
        },
        message.report);
    if (!plan)
        return Finish(message, kFailed, plan.error);
    const RetryPlan retries{request_.retries,
                            Milliseconds(request_.retryPause)};
    const std::size_t count = plan->parts.pdus.size();
    // The parts that went before the message was queued again.
    const std::size_t first = message.concatenation ? message.references.size() : 0;
    bool stopped = false;
    // With three parts and one reference kept from an earlier try, first is 1 and the loop sends
    // parts 2/3 and 3/3.
    for (std::size_t i = first; i < count; ++i) {
        const sms::EncodedPdu& pdu = plan->parts.pdus[i];
        int reference = 0;
        // A stopped try returns an empty SendTry, which looks like a failure without an answer, so
        // `stopped` has to be checked before the result is judged.
        const auto attempt = [&] {
            // Told to stop during a pause before a try again: that try does not go.
            if ((stopped = stop_()))
                return SendTry{};
            return SendTry{mm_.SendSubmitPdu(pdu.hex, pdu.length, reference),
                           mm_.LastExchangeEnd()};
        };
        // A refusal for now sends the message back to the queue with the time of its next
        // try, and the gateway goes on with the others meanwhile; of a later part, with the
        // parts that went, so that the next try sends the rest under the same reference.
        const SendTry last = attempt();
        // With two retries, tries 1 and 2 are postponed; at try 3 the test 3 <= 2 fails and the
        // message ends below.
        if (!last.sent && !stopped && JudgeTry(last) == AfterTry::TryAgain &&
            message.tries <= request_.retries)
            return i == 0 ? Postpone(message, last, retries)
                          : PostponeRest(message, last, retries, PartName(i + 1, count),
                                         *concatenation);
        // Nothing of it went, so it simply returns to the queue. A message resumed at a later part
        // never has i == 0 and goes to StopBefore.
        if (stopped && i == 0)
            return Finish(message, kQueued, {});
        if (stopped)
            return StopBefore(message, PartName(i + 1, count), *concatenation);
        if (!last.sent) {
            const std::string what = count == 1 ? std::string("the message")
                                                : PartName(i + 1, count) +
                                                      (i ? " (the parts before it went)" : "");
            const auto [state, error] = NotSent(last, what);
            return Finish(message, state, error);
        }
        // A negative reference is kept as an empty entry, not skipped: the length of this list
        // tells a later try how many parts went.
        message.references.push_back(reference < 0 ? std::nullopt : std::optional<int>(reference));
        // the last part's reference is committed with the state
        if (i + 1 < count && !store_.SetReferences(message.id, message.references))
            output_.Warning(store_.Error());
    }
    Finish(message, kSent, {});
}

void OutboxSending::Postpone(OutgoingRecord& message, const SendTry& last,
                             const RetryPlan& retries) {
    const std::string why = WhyNotSent(last);
    // Gives the time of the next try. Without one the message would have no retry to wait for, so
    // it ends as failed with the same reason.
    const auto next = store_.Postpone(message.id, why, PauseAfterTry(retries, message.tries));
    if (!next) {
        output_.Warning(store_.Error());
        return Finish(message, kFailed, why);
    }
    output_.Warning(OutgoingName(message) + ": try " + std::to_string(message.tries) + " of " +
                    std::to_string(request_.retries + 1) + ": " + why + "; try " +
                    std::to_string(message.tries + 1) + " at " + ShownTryTime(*next));
}

void OutboxSending::PostponeRest(OutgoingRecord& message, const SendTry& last,
                                 const RetryPlan& retries, const std::string& part,
                                 int concatenation) {
    const std::string why = WhyNotSent(last);
    // The references and the concatenation number are stored with the delay because Send reads
    // both to find where to resume and under which number.
    const auto next = store_.PostponeRest(message.id, part + ": " + why,
                                          PauseAfterTry(retries, message.tries),
                                          message.references, concatenation);
    if (!next) {
        output_.Warning(store_.Error());
        return Finish(message, kFailed, part + " (the parts before it went): " + why);
    }
    output_.Warning(OutgoingName(message) + " " + part + ": try " +
                    std::to_string(message.tries) + " of " +
                    std::to_string(request_.retries + 1) + ": " + why + "; the parts before it " +
                    "went, the rest goes at try " + std::to_string(message.tries + 1) + " at " +
                    ShownTryTime(*next));
}

void OutboxSending::StopBefore(OutgoingRecord& message, const std::string& part,
                               int concatenation) {
    // Queued again at once: the next serve on this modem sends the rest.
    if (!store_.PostponeRest(message.id, {}, std::chrono::milliseconds(0), message.references,
                             concatenation)) {
        output_.Warning(store_.Error());
        return Finish(message, kFailed,
                      part + " was not sent (the parts before it went): serve was stopped");
    }
    output_.Info(OutgoingName(message) + ": serve stopped before " + part +
                 "; the parts before it went, the rest goes when serve starts again");
}

// Writes nothing to the store: the end waits in ended_ for the next claim or KeepEnd. A message
// going back to the queue is not announced, as nothing of it was sent.
void OutboxSending::Finish(OutgoingRecord& message, const std::string& state,
                           const std::string& error) {
    message.state = state;
    message.error = error;
    // Kept with the claim of the next message (SendNext), or by KeepEnd.
    ended_ = message;
    if (state == kQueued)
        return;
    if (state != kSent)
        output_.Warning(OutgoingName(message) + " " + state + ": " + error);
    else
        output_.Info(OutgoingName(message) + ": sent to " + message.to);
    ShowOutgoing(message, output_, true);
}
