#pragma once

#include <optional>
#include <string>

// Where the bridge finds its broker: mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (TLS,
// 8883). A user name or password in the URL is refused: it would show in the process list.
struct BrokerAddress {
    std::string host;
    int port = 0;
    bool tls = false;

    // HOST:PORT, as the bridge names the broker to its user and in the store.
    std::string Name() const { return host + ":" + std::to_string(port); }
};

std::optional<BrokerAddress> ParseBrokerUrl(const std::string& url, std::string& error);
