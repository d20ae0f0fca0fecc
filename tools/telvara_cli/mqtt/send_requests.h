#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge_topics.h"

class MessageStore;

// Requests to send that come on the broker: a JSON {"to", "text", "id"} on PREFIX/send (any
// gateway) or PREFIX/MODEM/send (that one), queued as send --queue queues, once for its id: a
// request the broker hands over twice is queued once and answered alike. A text on
// PREFIX/MODEM/notify/DIGITS goes to +DIGITS when that number was given with --notify. The
// answer goes to PREFIX/send/result: {"id", "outbox_id", "state": "queued", "error": null},
// or "rejected" with the reason, and nothing queued (while the store is away, that it is).
class SendRequests {
public:
    struct Settings {
        BridgeTopics topics;
        std::string scope;  // of the request ids in the store
        std::vector<std::string> notifyNumbers;
    };
    using Publish = std::function<void(const std::string& topic, const std::string& payload)>;
    // The gateway's modem of a MODEM topic level; empty when there is none.
    using ModemOfLevel = std::function<std::string(const std::string& level)>;
    // Why the store takes nothing now (lost); empty while it may be used.
    using StoreAway = std::function<std::string()>;

    SendRequests(Settings settings, MessageStore& store, ModemOfLevel modemOf, StoreAway away)
        : settings_(std::move(settings)),
          store_(store),
          modemOf_(std::move(modemOf)),
          away_(std::move(away)) {}

    std::vector<std::string> Topics() const;
    // False when the topic is none of the requests'.
    bool Take(const std::string& topic, const std::string& payload, const Publish& publish);

private:
    struct Asked {
        std::string key;  // the request's id
        std::string to;
        std::string text;
        std::string modem;
    };
    std::string Answer(const Asked& asked);
    std::string NotifyNumber(const std::string& digits) const;

    Settings settings_;
    MessageStore& store_;
    ModemOfLevel modemOf_;
    StoreAway away_;
};
