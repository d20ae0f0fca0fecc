/*
 * Judges from a gateway's row in the store whether it still holds its modem and runs, and so
 * whether a queued message has nobody to send it.
 */
#include "gateway_presence.h"

#include "gateway_beat.h"

namespace {

bool SeenWithin(const GatewayRecord& gateway, int seconds) {
    return gateway.holding && GatewayRuns(gateway, seconds);
}

}  // namespace

bool Beating(const GatewayRecord& gateway) {
    return SeenWithin(gateway, static_cast<int>(kGatewaySilence.count()));
}

std::string WaitingFor(const OutgoingRecord& message, const std::vector<GatewayRecord>& gateways) {
    if (message.state != kQueued || message.forModem.empty())
        return {};
    // One gateway that holds this modem and runs is enough to end the wait.
    for (const GatewayRecord& gateway : gateways)
        if (gateway.modem == message.forModem && SeenWithin(gateway, 60))
            return {};
    return "waiting for a gateway on " + message.forModem;
}
