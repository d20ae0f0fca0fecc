#pragma once

#include <string>
#include <vector>

#include "cli_output.h"
#include "mqtt_connection.h"

class MessageStore;

// telvara mqtt: the gateway's face on an MQTT broker, on the store alone. What it publishes and
// takes is in bridge_topics.h; it runs until SIGINT or SIGTERM, and then says offline.
struct BridgeSettings {
    MqttConnection::Settings connection;
    std::string prefix;
    bool discovery = false;
    std::string discoveryPrefix;
    std::vector<std::string> notifyNumbers;
};

int RunBridge(const BridgeSettings& settings, MessageStore& store, CliOutput& output);
