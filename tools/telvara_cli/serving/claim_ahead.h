#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "message_store.h"

// The claim of the next message to send, made on a thread and a store connection of its own
// while the modem sends the one before: the end of the send before it is kept in the same
// transaction. Its result is taken only once that transaction is committed, so that a message
// is always marked `sending` on disk before its AT+CMGS.
class ClaimAhead {
public:
    struct Result {
        std::optional<OutgoingRecord> claimed;
        bool kept = false;  // the end given was kept (with the claim, when there was one)
        std::string error;  // why the store did not, when it did not
    };

    // The connection is opened on the thread; false from Usable() when it could not be.
    explicit ClaimAhead(const StoreLocation& location);
    ~ClaimAhead();
    ClaimAhead(const ClaimAhead&) = delete;
    ClaimAhead& operator=(const ClaimAhead&) = delete;

    bool Usable();
    // Keeps `finished` (when given) and claims the next message for `modem` (ModemIdentity
    // names it by `identity`), on the thread. One at a time: Take the last before the next.
    void Start(std::optional<MessageStore::FinishedSend> finished, const std::string& modem,
               const std::string& identity);
    bool Started() const { return started_; }
    // Waits for what Start began, and its result.
    Result Take();

private:
    void Run(const StoreLocation& location);
    Result Work(MessageStore& store);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool opened_ = false;  // the thread tried to open its connection
    bool usable_ = false;
    bool started_ = false;  // a job was started and not taken
    bool pending_ = false;  // ... and waits for the thread
    bool done_ = false;     // ... and is done
    bool ending_ = false;
    std::optional<MessageStore::FinishedSend> finished_;
    std::string modem_;
    std::string identity_;
    Result result_;
    std::thread thread_;
};
