/*
 * Runs an MQTT client for a test on the thread that libmosquitto starts. That thread calls the
 * static callbacks, which find the watcher through the pointer given to mosquitto_new: a
 * connection leads to a subscription, its acknowledgement sets subscribed_, and messages are
 * appended to messages_. Test threads read both under the same mutex. A test should wait for
 * Subscribed before it publishes, or an unretained message may pass before the subscription
 * stands.
 */
#include "broker_watcher.h"

#include <mosquitto.h>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Checks once more after the deadline, so a deadline of zero still gets one look.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

}  // namespace

BrokerWatcher::BrokerWatcher(int port, const std::string& filter, const std::string& clientId,
                             const std::string& ca)
    : filter_(filter) {
    mosquitto_lib_init();
    // Without an id the session has to be a clean one, as libmosquitto makes up an id only then.
    client_ = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), clientId.empty(), this);
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_subscribe_callback_set(client_, OnSubscribe);
    mosquitto_message_callback_set(client_, OnMessage);
    // Tries again every second, without growing pauses.
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    if (!ca.empty())
        mosquitto_tls_set(client_, ca.c_str(), nullptr, nullptr, nullptr, nullptr);
    // Under TLS the host name is checked against the certificate, hence localhost. The call does
    // not wait for the connection; the thread started next completes it, so callbacks and filter_
    // have to be set by now.
    mosquitto_connect_async(client_, ca.empty() ? "127.0.0.1" : "localhost", port, 30);
    mosquitto_loop_start(client_);
}

// The thread has to end before the client is destroyed, as its callbacks use both the client and
// this object.
BrokerWatcher::~BrokerWatcher() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

// Polls, because OnSubscribe does not notify arrived_. The flag is not reset when a connection is
// lost.
bool BrokerWatcher::Subscribed(std::chrono::milliseconds deadline) {
    return Until([this] {
        std::lock_guard lock(mutex_);
        return subscribed_;
    }, deadline);
}

std::vector<WatchedMessage> BrokerWatcher::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

// Compares whole topics, without wildcards, on a copy, so the lock is not held during the search.
std::vector<WatchedMessage> BrokerWatcher::On(const std::string& topic) const {
    std::vector<WatchedMessage> found;
    for (auto& message : Messages())
        if (message.topic == topic)
            found.push_back(message);
    return found;
}

// Counts from the start, not from the call: with two messages there, a count of 3 waits for one
// more.
bool BrokerWatcher::WaitFor(const std::string& topic, std::size_t count,
                            std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, deadline, [&] {
        std::size_t n = 0;
        for (const auto& message : messages_) n += message.topic == topic ? 1 : 0;
        return n >= count;
    });
}

// True means that libmosquitto took the message, not that the broker has confirmed it.
bool BrokerWatcher::Publish(const std::string& topic, const std::string& payload, bool retain) {
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), 1, retain) == MOSQ_ERR_SUCCESS;
}

// Subscribes on each successful connection, so a clean session gets its subscription back after a
// reconnect.
void BrokerWatcher::OnConnect(mosquitto* client, void* self, int rc) {
    auto& watcher = *static_cast<BrokerWatcher*>(self);
    if (rc == 0)
        mosquitto_subscribe(client, nullptr, watcher.filter_.c_str(), 1);
}

void BrokerWatcher::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto& watcher = *static_cast<BrokerWatcher*>(self);
    std::lock_guard lock(watcher.mutex_);
    watcher.subscribed_ = true;
}

// The library frees the message after the callback, so it is copied. The payload is taken by
// length, as it may hold zero bytes.
void BrokerWatcher::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& watcher = *static_cast<BrokerWatcher*>(self);
    std::lock_guard lock(watcher.mutex_);
    watcher.messages_.push_back(
        {message->topic,
         std::string(static_cast<const char*>(message->payload),
                     static_cast<std::size_t>(message->payloadlen)),
         message->retain});
    watcher.arrived_.notify_all();
}
