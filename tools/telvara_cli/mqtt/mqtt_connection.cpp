/*
 * Keeps one libmosquitto client alive from repeated calls of Step, with no thread of its own. Step
 * makes a client through Start when the pause is over and then runs the network loop, whose
 * callbacks set connected_ or refused_ and hand acknowledgements and messages to the owner. Each
 * failure ends in Drop, which destroys the client and sets the time of the next attempt through
 * Trying. Publish and Subscribe work only between an accepted connection and its loss.
 */
#include "mqtt_connection.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kQos = 1;
// A broker takes a client for gone after one and a half times this without a packet, here 45 s,
// and then sends the will.
constexpr int kKeepAliveSeconds = 30;
constexpr const char* kSystemAuthorities = "/etc/ssl/certs";

// The static local makes the library's setup run once in the process, however many connections are
// made.
void InitialiseLibrary() {
    static const int done = mosquitto_lib_init();
    (void)done;
}

}  // namespace

MqttConnection::MqttConnection(Settings settings, Events events)
    : settings_(std::move(settings)), events_(std::move(events)) {
    InitialiseLibrary();
}

MqttConnection::~MqttConnection() {
    if (client_)
        mosquitto_destroy(client_);
}

void MqttConnection::Step(std::chrono::milliseconds wait) {
    const auto now = Clock::now();
    if (!client_) {
        if (now < nextTry_)
            return;
        if (!Start())
            return;
    }
    // A socket that opens but gets no answer gives no error from the loop, so the deadline ends
    // such an attempt.
    if (!connected_ && now > connectBy_)
        return Drop("the broker did not accept the connection in time");
    const int rc = mosquitto_loop(client_, static_cast<int>(wait.count()), 1);
    // Looked at before rc, so that the broker's own reason is told rather than the loop's general
    // error. Dropping the client inside OnConnect would destroy it while mosquitto_loop still uses
    // it.
    if (!refused_.empty()) {
        const std::string why = std::move(refused_);
        refused_.clear();
        return Drop(why);
    }
    if (rc != MOSQ_ERR_SUCCESS)
        Drop(rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
}

bool MqttConnection::Start() {
    // With clean session false the broker keeps the subscriptions and the QoS 1 messages queued
    // for this client id. The callbacks get this object back through the last argument.
    client_ = mosquitto_new(settings_.clientId.c_str(), false, this);
    if (!client_) {
        Trying("cannot make an MQTT client");
        return false;
    }
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // An event goes as soon as it is published, not held back to fill a segment.
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(client_, OnConnect);
    mosquitto_disconnect_callback_set(client_, OnDisconnect);
    mosquitto_publish_callback_set(client_, OnPublish);
    mosquitto_message_callback_set(client_, OnMessage);
    const std::string offline = "offline";
    // The will travels in the connect packet, so it has to be set before connecting.
    mosquitto_will_set(client_, settings_.willTopic.c_str(), static_cast<int>(offline.size()),
                       offline.data(), kQos, true);
    if (!settings_.login.user.empty())
        mosquitto_username_pw_set(
            client_, settings_.login.user.c_str(),
            settings_.login.password.empty() ? nullptr : settings_.login.password.c_str());
    if (settings_.address.tls) {
        // The library needs either a file or a directory of authorities; the one not used is null.
        const int rc = mosquitto_tls_set(
            client_, settings_.ca.empty() ? nullptr : settings_.ca.c_str(),
            settings_.ca.empty() ? kSystemAuthorities : nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            Drop(std::string("TLS: ") + mosquitto_strerror(rc));
            return false;
        }
    }
    // The deadline covers the whole attempt up to the broker's answer. Success from the call below
    // means only that the attempt has begun; connected_ waits for OnConnect.
    connectBy_ = Clock::now() + kConnectDeadline;
    const int rc = mosquitto_connect_async(client_, settings_.address.host.c_str(),
                                           settings_.address.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        Drop(mosquitto_strerror(rc));
        return false;
    }
    return true;
}

// The client is given up and another is tried after the pause.
void MqttConnection::Drop(const std::string& why) {
    // Remembered before the flag is cleared: a failed attempt is no loss. The lost callback comes
    // last, when the client is already gone, so a Publish from inside it returns none.
    const bool was = connected_;
    connected_ = false;
    if (client_) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    Trying(why);
    if (was && events_.lost)
        events_.lost();
}

void MqttConnection::Trying(const std::string& why) {
    const auto seconds = [](std::chrono::milliseconds pause) {
        return std::to_string(pause.count() / 1000) + " s";
    };
    if (!told_ && events_.say)
        events_.say((everConnected_ ? "the broker at " + settings_.address.Name() + " went away ("
                                    : "cannot reach the broker at " + settings_.address.Name() +
                                          " (") +
                    why + "); trying again, the pause growing from " + seconds(kFirstPause) +
                    " to " + seconds(kLongestPause));
    told_ = true;
    // The present pause is used before it is doubled: 1, 2, 4, 8, 16 and 32 s, then 60, since 64
    // is over the limit.
    nextTry_ = Clock::now() + pause_;
    pause_ = std::min(pause_ * 2, kLongestPause);
}

std::optional<int> MqttConnection::Publish(const std::string& topic, const std::string& payload,
                                           bool retain) {
    if (!connected_)
        return std::nullopt;
    int mid = 0;
    const int rc = mosquitto_publish(client_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), kQos, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return std::nullopt;
    // The library has taken the message, not yet the broker; that is told later through
    // acknowledged with this id.
    return mid;
}

bool MqttConnection::Subscribe(const std::string& topic) {
    return connected_ && mosquitto_subscribe(client_, nullptr, topic.c_str(), kQos) ==
                             MOSQ_ERR_SUCCESS;
}

// Meant as the last call: a later Step would find no client and start a new one. The lost callback
// is not called.
void MqttConnection::Leave() {
    if (!client_)
        return;
    if (connected_) {
        // What was published goes before the goodbye; a moment at most.
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (mosquitto_want_write(client_) && Clock::now() < until &&
               mosquitto_loop(client_, 50, 1) == MOSQ_ERR_SUCCESS) {
        }
        // A proper disconnect makes the broker discard the will, which is why the bridge publishes
        // "offline" itself beforehand. The loop after it gives the packet a chance to go out.
        mosquitto_disconnect(client_);
        mosquitto_loop(client_, 50, 1);
    }
    connected_ = false;
    mosquitto_destroy(client_);
    client_ = nullptr;
}

void MqttConnection::OnConnect(mosquitto*, void* self, int rc) {
    auto& connection = *static_cast<MqttConnection*>(self);
    if (rc != 0) {
        // Refused (a bad login, say): given up in Step, tried again after the pause.
        connection.refused_ = std::string("refused: ") + mosquitto_connack_string(rc);
        return;
    }
    // Worked out before everConnected_ is set, to tell a return from a first success after failed
    // attempts. A connection with no failure before it says nothing.
    const bool back = connection.told_ && connection.everConnected_;
    connection.connected_ = true;
    connection.everConnected_ = true;
    connection.pause_ = kFirstPause;
    if (connection.told_ && connection.events_.say)
        connection.events_.say((back ? "the broker at " : "connected to the broker at ") +
                               connection.settings_.address.Name() + (back ? " is back" : ""));
    connection.told_ = false;
    // Called once connected_ is true, because the owner publishes and subscribes from inside it.
    if (connection.events_.connected)
        connection.events_.connected();
}

void MqttConnection::OnDisconnect(mosquitto*, void*, int) {
    // Told by mosquitto_loop's result, where the client can be given up safely.
}

void MqttConnection::OnPublish(mosquitto*, void* self, int mid) {
    auto& connection = *static_cast<MqttConnection*>(self);
    if (connection.events_.acknowledged)
        connection.events_.acknowledged(mid);
}

void MqttConnection::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& connection = *static_cast<MqttConnection*>(self);
    // The payload is taken by its length, as it need not end in a zero byte, and copied because
    // the library frees the message after the callback.
    if (connection.events_.message && message->topic)
        connection.events_.message(
            message->topic,
            std::string(static_cast<const char*>(message->payload),
                        static_cast<std::size_t>(message->payloadlen)));
}
