/*
 * Turns joined messages into the form watch shows, keeping their order.
 */
#include "pending_parts.h"

std::vector<ShownMessage> PendingParts::Shown(const std::vector<sms::ReceivedMessage>& messages) {
    std::vector<ShownMessage> shown;
    for (const auto& m : messages) shown.push_back(ShownOfJoined(m.message, m.unread));
    return shown;
}
