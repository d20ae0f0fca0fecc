#pragma once

// A test's own client on the broker: subscribed to a topic filter (QoS 1), it keeps every
// message it gets, and publishes. libmosquitto's thread runs it and connects it again when the
// broker comes back; with a client id it keeps its session there, so that what came while it
// was away reaches it. Every wait has a deadline.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

struct WatchedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class BrokerWatcher {
public:
    // `ca`: the broker speaks TLS, as localhost, with a certificate of this authority.
    BrokerWatcher(int port, const std::string& filter, const std::string& clientId = {},
                  const std::string& ca = {});
    ~BrokerWatcher();
    BrokerWatcher(const BrokerWatcher&) = delete;
    BrokerWatcher& operator=(const BrokerWatcher&) = delete;

    bool Subscribed(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    std::vector<WatchedMessage> Messages() const;
    std::vector<WatchedMessage> On(const std::string& topic) const;
    // Waits until `count` messages have come on `topic`.
    bool WaitFor(const std::string& topic, std::size_t count,
                 std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;
    bool Publish(const std::string& topic, const std::string& payload, bool retain = false);

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);
    static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* message);

    mosquitto* client_ = nullptr;
    std::string filter_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<WatchedMessage> messages_;
    bool subscribed_ = false;
};
