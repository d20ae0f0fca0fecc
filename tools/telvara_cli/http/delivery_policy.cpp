/*
 * Judges, spaces and signs webhook tries with no state of its own: the caller keeps the count and
 * the timestamp.
 */
#include "delivery_policy.h"

#include <QMessageAuthenticationCode>

DeliveryOutcome OutcomeOf(std::optional<int> status) {
    if (!status || *status == 408 || *status == 429 || (*status >= 500 && *status <= 599))
        return DeliveryOutcome::Again;
    return *status >= 200 && *status <= 299 ? DeliveryOutcome::Delivered : DeliveryOutcome::Failed;
}

std::chrono::seconds PauseAfter(int tries) {
    constexpr std::chrono::seconds kFirst{10}, kLongest{300};
    std::chrono::seconds pause = kFirst;
    // Try 5 gives 160 s; try 6 doubles to 320 and is cut to 300. Stopping at `kLongest` keeps a
    // large `tries` from overflowing.
    for (int i = 1; i < tries && pause < kLongest; ++i) pause *= 2;
    return std::min(pause, kLongest);
}

QByteArray Signature(const QByteArray& secret, const QByteArray& timestamp, const QByteArray& body) {
    return "sha256=" + QMessageAuthenticationCode::hash(timestamp + "." + body, secret,
                                                         QCryptographicHash::Sha256)
                           .toHex();
}
