#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge_topics.h"

// A message the bridge leaves on the broker (retained): a gateway's state, a discovery config.
struct RetainedMessage {
    std::string topic;
    std::string payload;
};

// What the retained PREFIX/MODEM/state says of a gateway:
// {"modem":..., "serving":true, "signal":21, "signal_dbm":-71, "registration":"registered",
//  "queue":3}; a value not known is null.
struct GatewayState {
    std::string modem;
    bool serving = false;
    std::optional<int> signal;  // AT+CSQ's rssi; 99 is not known
    std::string registration;
    int queue = 0;
};
RetainedMessage StateMessage(const BridgeTopics& topics, const GatewayState& state);

// Home Assistant's MQTT discovery for one modem: a device with a signal sensor, a connectivity
// sensor, a last-message sensor (sender and time, the message as attributes: a state holds 255
// characters), an event entity fired once for each whole message received, and a notify entity
// for each number given. Each has a unique id of the modem's and the bridge's availability.
struct DiscoveredModem {
    std::string modem;
    std::string manufacturer;
    std::string model;
};
std::vector<RetainedMessage> DiscoveryMessages(const BridgeTopics& topics,
                                               const std::string& discoveryPrefix,
                                               const DiscoveredModem& modem,
                                               const std::vector<std::string>& notifyNumbers);
