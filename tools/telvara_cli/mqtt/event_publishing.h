#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "bridge_topics.h"

class MessageStore;
class MqttConnection;
struct StoredEvent;

// The store's events to the broker, at least once and in order: each is published with QoS 1
// to PREFIX/MODEM/EVENT with the body webhooks get (its id in it), and counts as published
// only once the broker has acknowledged it and every one before it; that point is kept in the
// store. A message that a request on the broker queued has its outcome told on
// PREFIX/send/result too, in the same count. After a lost connection, or in a bridge started
// again after it was killed, everything after that point goes again.
//
// Several bridges on one broker and prefix share the events through the store: one of them
// holds the channel's claim and publishes, the others take over when its claim runs out (or
// at once when its process on this machine has ended).
class EventPublishing {
public:
    struct Settings {
        BridgeTopics topics;
        std::string channel;       // the broker and prefix
        std::string bridge;        // HOST:PID of this bridge
        std::string requestScope;  // of the requests on the broker
    };
    using Clock = std::chrono::steady_clock;
    // At most this many events wait for the broker's acknowledgement at once.
    static constexpr std::size_t kWindow = 200;
    // How often the store is asked for new events while none came.
    static constexpr std::chrono::milliseconds kLook{25};
    // A claim lasts this long, renewed every kRenew.
    static constexpr int kClaimSeconds = 15;
    static constexpr std::chrono::seconds kRenew{3};

    EventPublishing(Settings settings, MessageStore& store);

    void Restart();  // a new connection: what was in flight goes again
    // Claims, publishes what is new, keeps what was acknowledged; false on a store error.
    bool Turn(MqttConnection& connection);
    void Acknowledged(int mid);
    // The claim given up, for another bridge to take at once.
    void End();

private:
    bool Claim();
    bool Publish(MqttConnection& connection, const StoredEvent& event);
    bool KeepAcknowledged();

    struct InFlight {
        long long id = 0;
        int waiting = 0;  // publishes of it not yet acknowledged
    };

    Settings settings_;
    MessageStore& store_;
    bool held_ = false;
    long long acknowledged_ = 0;  // every event through it was acknowledged
    long long kept_ = 0;          // the point as the store holds it
    long long published_ = 0;     // the last event published on this connection
    std::deque<InFlight> inFlight_;
    std::map<int, long long> events_;  // event by message id
    Clock::time_point nextClaim_{};
    Clock::time_point nextLook_{};
};

// This machine's name, as a bridge's claim and its client id name it.
std::string ThisHostName();

// Whether the bridge HOST:PID has ended: only a process on this machine can be known to.
bool BridgeGone(const std::string& holder);
