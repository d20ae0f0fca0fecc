#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge_messages.h"
#include "bridge_topics.h"

class MessageStore;
class MqttConnection;

// The gateways of the store as the broker shows them: each one's retained state, published
// again whenever it changes, and, with discovery, the Home Assistant device of each modem,
// announced once for each connection to the broker.
class GatewayWatch {
public:
    struct Settings {
        BridgeTopics topics;
        bool discovery = false;
        std::string discoveryPrefix;
        std::vector<std::string> notifyNumbers;
    };
    using Clock = std::chrono::steady_clock;
    // How often the store is asked: a state is at most this late.
    static constexpr std::chrono::milliseconds kLook{1000};
    // A gateway that has not said it runs for this long does not hold its modem.
    static constexpr int kSilenceSeconds = 15;

    GatewayWatch(Settings settings, MessageStore& store) : settings_(std::move(settings)), store_(store) {}

    // After a (re)connection everything is told again.
    void Connected();
    // Publishes what changed; false with the store's error when it could not look.
    bool Look(MqttConnection& connection);
    // The gateway whose modem is MODEM as a topic level; empty when none.
    std::string ModemOfLevel(const std::string& level) const;

private:
    Settings settings_;
    MessageStore& store_;
    Clock::time_point nextLook_{};
    std::map<std::string, std::string> published_;  // state payload by modem
    std::set<std::string> announced_;               // modems whose discovery went out
    std::map<std::string, std::string> levels_;     // modem by topic level
};
