#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "broker_address.h"
#include "broker_login.h"

struct mosquitto;
struct mosquitto_message;

// One connection to an MQTT broker through libmosquitto, run from the caller's loop on one
// thread: Step() connects when it is due and runs the network for a moment, and every callback
// runs inside it. A broker that goes away is told once, tried again with a pause that grows
// from 1 s to 60 s, and told again once back. Each attempt is a fresh client, so that what was
// in flight is the caller's to send again, from what it holds.
class MqttConnection {
public:
    struct Settings {
        BrokerAddress address;
        BrokerLogin login;
        std::string ca;        // --ca FILE; the system's authorities when empty
        std::string clientId;  // the same one each time: the broker keeps its session
        std::string willTopic;  // "offline" there, retained, when the bridge is gone
    };
    struct Events {
        std::function<void()> connected;
        std::function<void(int mid)> acknowledged;  // the broker has taken a QoS 1 message
        std::function<void(const std::string& topic, const std::string& payload)> message;
        std::function<void()> lost;
        std::function<void(const std::string&)> say;
    };

    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFirstPause{1000};
    static constexpr std::chrono::milliseconds kLongestPause{60000};
    // How long the broker may take to accept a connection.
    static constexpr std::chrono::seconds kConnectDeadline{10};

    MqttConnection(Settings settings, Events events);
    ~MqttConnection();
    MqttConnection(const MqttConnection&) = delete;
    MqttConnection& operator=(const MqttConnection&) = delete;

    void Step(std::chrono::milliseconds wait);
    bool Connected() const { return connected_; }
    // QoS 1; the message's id, for `acknowledged`; none when not connected.
    std::optional<int> Publish(const std::string& topic, const std::string& payload, bool retain);
    bool Subscribe(const std::string& topic);
    // Sends what is queued and leaves the broker, so that it sends no last will.
    void Leave();

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    bool Start();
    void Drop(const std::string& why);
    void Trying(const std::string& why);

    Settings settings_;
    Events events_;
    mosquitto* client_ = nullptr;
    bool connected_ = false;
    bool everConnected_ = false;
    std::string refused_;  // the broker's answer to the last attempt, when it refused
    bool told_ = false;  // the loss was said, and is not said again until back
    std::chrono::milliseconds pause_ = kFirstPause;
    Clock::time_point nextTry_{};
    Clock::time_point connectBy_{};
};
