#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>

// What becomes of a webhook delivery after a try, and how it is signed.

enum class DeliveryOutcome { Delivered, Again, Failed };

// `status`: the receiver's HTTP status; none for a network error or no answer in time.
// 2xx delivers; none, 408, 429 and 5xx go again; any other fails at once.
DeliveryOutcome OutcomeOf(std::optional<int> status);
// The pause after try `tries` (from 1): 10 s, then twice as long each time, at most 5 minutes.
std::chrono::seconds PauseAfter(int tries);
// How long a delivery is tried before it fails.
inline constexpr std::chrono::hours kDeliveryWindow{24};
// "sha256=" and the hex HMAC-SHA256 of "TIMESTAMP.BODY" under `secret`.
QByteArray Signature(const QByteArray& secret, const QByteArray& timestamp, const QByteArray& body);
