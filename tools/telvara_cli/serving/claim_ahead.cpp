/*
 * Finishes one send and claims the next on a background thread with its own store connection,
 * while the caller does other work. Start hands over a request, Run passes it to Work, and Take
 * waits for the result. One request is in hand at a time, so each Start needs its Take before the
 * next. Start also needs a true answer from Usable: without a store the thread ends, and Take
 * would then wait without end.
 */
#include "claim_ahead.h"

ClaimAhead::ClaimAhead(const StoreLocation& location)
    : thread_([this, location] { Run(location); }) {}

ClaimAhead::~ClaimAhead() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    // The lock is given up before the join because Run needs the mutex to see `ending_`. A request
    // already in Work is completed first; one not yet picked up is dropped.
    changed_.notify_all();
    thread_.join();
}

bool ClaimAhead::Usable() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return opened_; });
    return usable_;
}

void ClaimAhead::Start(std::optional<MessageStore::FinishedSend> finished,
                       const std::string& modem, const std::string& identity) {
    {
        std::lock_guard lock(mutex_);
        finished_ = std::move(finished);
        modem_ = modem;
        identity_ = identity;
        started_ = pending_ = true;
        done_ = false;
    }
    changed_.notify_all();
}

ClaimAhead::Result ClaimAhead::Take() {
    std::unique_lock lock(mutex_);
    // With no request made there is nothing to wait for. Clearing `started_` below makes a second
    // Take return an empty result in the same way.
    if (!started_)
        return {};
    changed_.wait(lock, [this] { return done_; });
    started_ = false;
    return std::move(result_);
}

void ClaimAhead::Run(const StoreLocation& location) {
    std::string error;
    // Opened, used and closed on this thread alone, as Qt's connections must be.
    auto store = MessageStore::Open(location, error, StoreOpening::ExistingOnly);
    {
        std::lock_guard lock(mutex_);
        opened_ = true;
        usable_ = store != nullptr;
    }
    changed_.notify_all();
    while (store) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return pending_ || ending_; });
        if (ending_)
            break;
        pending_ = false;
        // The store is used without the mutex, so its delays do not hold up other callers. Work
        // therefore reads the request fields unlocked, which relies on no new Start before this
        // result is taken.
        lock.unlock();
        Result result = Work(*store);
        lock.lock();
        result_ = std::move(result);
        done_ = true;
        lock.unlock();
        changed_.notify_all();
    }
}

ClaimAhead::Result ClaimAhead::Work(MessageStore& store) {
    Result result;
    // A server that restarted cut the connection; a store file replaced is not this one.
    if (!store.StillAtItsPath() || (!store.Connected() && !store.Reopen())) {
        result.error = store.Error();
        return result;
    }
    if (finished_) {
        result.claimed = store.FinishAndClaim(*finished_, modem_, identity_, result.kept);
    } else {
        result.claimed = store.Claim(modem_, identity_);
        // With no send to finish, nothing can fail to be kept, so an error can come only from the
        // claim.
        result.kept = true;
    }
    // No claim and no store error is an ordinary outcome, and leaves `error` empty.
    if (!result.kept || (!result.claimed && !store.Error().empty()))
        result.error = store.Error();
    return result;
}
