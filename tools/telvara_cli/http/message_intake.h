#pragma once

#include <optional>
#include <string>

#include <QJsonObject>

#include "http_exchange.h"

class MessageStore;

// A message asked for over HTTP, checked as send --queue checks it, and queued.
struct MessageRequest {
    std::string to;
    std::string text;
    std::string modem;  // empty: any gateway
    bool report = false;
    int parts = 0;
};

// The most parts a message asked for over HTTP may need.
inline constexpr int kMostParts = 10;

// {"to", "text", "report", "modem"}; none, with the refusal (422 saying why), when it cannot go.
std::optional<MessageRequest> MessageOfJson(const QJsonObject& body, MessageStore& store,
                                            HttpAnswer& refusal);
std::optional<MessageRequest> CheckMessage(MessageRequest message, MessageStore& store,
                                           HttpAnswer& refusal);

// Queued, answered 202 with {"id", "state", "parts"}; with an idempotency key (from `client`),
// a repeat of the same body is answered as the first time and queues nothing, another body 409.
HttpAnswer QueueMessage(MessageStore& store, const MessageRequest& message,
                        const std::string& client, const std::string& key,
                        const QByteArray& body);
