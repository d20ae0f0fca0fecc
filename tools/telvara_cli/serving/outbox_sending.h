#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "cli_output.h"
#include "message_store.h"

class ClaimAhead;
class Telvara;

// serve's sending: the oldest message queued for this modem (or for any) taken from the store
// and sent in PDU mode (the modem is in it while serve holds it), sent at most once. It is
// marked `sending` in a committed transaction before its first AT+CMGS, each part's reference
// is committed as its +CMGS: comes, and it ends `sent`, `failed` (refused, with the error) or
// `unknown` (the modem gave no final answer: it may have gone out). A temporary refusal goes
// back to the queue with the time of its next try (as send --retries counts the pauses), so
// that nothing waits for it; of a later part of a long message, with the references of the
// parts that went and the concatenation reference, so that the next try (on this modem) sends
// only the rest, under the same reference. A stop before a later part queues the rest so too.
//
// While one message goes, the next is claimed (with the end of the one before kept in the same
// transaction) on a connection of its own, so that the next AT+CMGS goes as soon as the modem
// answers: a gateway killed meanwhile leaves that next message `sending` too, and it becomes
// `unknown` although it did not go.
class OutboxSending {
public:
    OutboxSending(Telvara& mm, MessageStore& store, std::string modem, const CliRequest& request,
                  CliOutput& output, std::function<bool()> stop);
    ~OutboxSending();

    // Sends the next message waiting; false when none waits (or the store failed: its Error()
    // says). The end of the send before is kept in the same transaction as the claim of the
    // next, one commit for both.
    bool SendNext();
    // Keeps the end of the last send now, with no claim (a report about it came).
    void KeepEnd();
    // Serve stops, or its modem went away: the end kept, and a message claimed but not sent
    // queued again.
    void LetGo();
    // What the modem is (ModemIdentity::Name): queues for the other paths it was reached by.
    void Identify(std::string identity) { identity_ = std::move(identity); }

private:
    void Send(OutgoingRecord message);
    void Postpone(OutgoingRecord& message, const struct SendTry& last,
                  const struct RetryPlan& retries);
    // A later part refused for now: the rest queued again with the parts that went.
    void PostponeRest(OutgoingRecord& message, const struct SendTry& last,
                      const struct RetryPlan& retries, const std::string& part,
                      int concatenation);
    // serve stops before a later part: the rest queued again at once.
    void StopBefore(OutgoingRecord& message, const std::string& part, int concatenation);
    void Finish(OutgoingRecord& message, const std::string& state, const std::string& error);
    std::optional<OutgoingRecord> ClaimNow();
    // The claim of the next message begun on its connection, with the end of this one.
    void ClaimNext();
    // What that claim did.
    void TakeClaimed();
    // Ends that a claim could not keep, kept on their own; false while the store refuses.
    bool KeepBehind();
    void EndKept(const OutgoingRecord& message);
    void EndRefused(const OutgoingRecord& message);

    Telvara& mm_;
    MessageStore& store_;
    const std::string modem_;
    const CliRequest& request_;
    CliOutput& output_;
    std::function<bool()> stop_;  // serve is ending: no new try
    std::string lastStoreError_;
    std::optional<OutgoingRecord> ended_;  // its end not yet in the store
    bool endRefused_ = false;              // ... and the store refused it once
    std::vector<OutgoingRecord> behind_;   // ends that the store refused to the claim ahead
    std::string identity_;
    std::unique_ptr<ClaimAhead> ahead_;    // none when it cannot open its connection
    std::optional<OutgoingRecord> inClaim_;  // the end kept with the claim under way
    std::optional<OutgoingRecord> next_;     // claimed ahead, not yet sent
};
