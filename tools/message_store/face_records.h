#pragma once

#include <optional>
#include <utility>
#include <vector>
#include <string>

// The records of the faces on the store that are not messages: the keys of the HTTP API,
// webhooks and their deliveries.

struct KeyRecord {
    std::string name;
    std::string hash;  // hex SHA-256 of the key; the key itself is never kept
    std::string createdAt;
};

struct WebhookRecord {
    long long id = 0;
    std::string url;
    std::string events;  // the event types, comma apart
    std::string secret;  // what its signatures are made with
    std::string createdAt;
    // A report URL: told by a GET what became of this message alone, for the codes of
    // `reportMask` (ReportCode); 0 for a webhook.
    long long messageId = 0;
    int reportMask = 0;
};

// The codes of a report URL (%d), as SMS gateways tell them: 1 delivered, 2 failed, 4 pending
// at the service centre, 8 sent to it, 16 not sent.
int ReportCode(const std::string& eventType, const std::string& reportStatus);

// The states of a delivery of one event to one webhook.
inline constexpr const char* kDeliveryPending = "pending";
inline constexpr const char* kDeliveryDelivered = "delivered";
inline constexpr const char* kDeliveryFailed = "failed";

struct DeliveryRecord {
    long long id = 0;
    long long webhookId = 0;
    long long eventId = 0;
    std::string eventType;
    std::string state;
    int tries = 0;
    std::string nextTryAt;
    std::optional<int> lastStatus;  // the receiver's last HTTP status
    std::string lastError;
    std::string createdAt;
    std::string finishedAt;
};

// A delivery claimed to be tried now: where it goes, with what, and its event.
struct DeliveryJob {
    DeliveryRecord delivery;
    WebhookRecord webhook;
    std::string eventCreatedAt;
    std::string eventData;
};

// Counts of the store for the metrics.
struct StoreCounts {
    long long received = 0;
    std::vector<std::pair<std::string, long long>> outgoingByState;
    long long deliveriesPending = 0;
    long long deliveriesFailed = 0;
};
