#pragma once

#include <chrono>
#include <functional>
#include <string>

class MessageStore;

// A process's hold on its store across a lost connection (a PostgreSQL server restarted): a
// failed call that finds the connection gone is said once; the store is opened again after a
// pause that grows from 1 s to 30 s, and said again once it is back. What the process holds
// meanwhile stays where it is (a message on the modem, a send not taken).
class StoreLink {
public:
    using Clock = std::chrono::steady_clock;
    using Say = std::function<void(const std::string&)>;
    static constexpr std::chrono::seconds kFirstPause{1};
    static constexpr std::chrono::seconds kLongestPause{30};

    // `meanwhile`: what the process does while the store is lost, as said when it is lost.
    StoreLink(MessageStore& store, Say say, std::string meanwhile = "what comes meanwhile waits")
        : store_(store), say_(std::move(say)), meanwhile_(std::move(meanwhile)) {}

    // A call on the store failed: whether it was the connection is asked. True when lost.
    bool Failed(Clock::time_point now = Clock::now());
    // True when the store may be used now; while lost, it is opened again once the pause is
    // over.
    bool Usable(Clock::time_point now = Clock::now());
    bool Lost() const { return lost_; }
    // While lost: "lost the store URL (what it said)".
    std::string LostText() const;
    // True once after the store came back, for what waited on it to be taken up again.
    bool CameBack();

private:
    MessageStore& store_;
    Say say_;
    std::string meanwhile_;
    bool lost_ = false;
    bool back_ = false;
    std::string why_;
    std::chrono::seconds pause_ = kFirstPause;
    Clock::time_point nextTry_;
};
