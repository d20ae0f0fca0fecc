/*
 * Mirrors the store's gateways to the broker as retained messages, at most one look a second. Each
 * look refreshes the map from topic level to modem, announces modems not yet announced on this
 * connection, and publishes a state only when its payload differs from the last one sent. The maps
 * record only publishes that were accepted, so a failed one is tried again at the next look.
 */
#include "gateway_watch.h"

#include <QDateTime>

#include "message_store.h"
#include "mqtt_connection.h"

void GatewayWatch::Connected() {
    published_.clear();
    announced_.clear();
    nextLook_ = Clock::time_point{};
}

bool GatewayWatch::Look(MqttConnection& connection) {
    if (Clock::now() < nextLook_)
        return true;
    // Set before the store is asked, so that a failing store is not asked more often either.
    nextLook_ = Clock::now() + kLook;
    const auto gateways = store_.Gateways();
    if (!gateways)
        return false;
    for (const GatewayRecord& gateway : *gateways) {
        levels_[ModemTopicName(gateway.modem)] = gateway.modem;
        if (settings_.discovery && !announced_.contains(gateway.modem)) {
            // The publish stands before "&& all" so that one failure does not skip the rest; after
            // any failure the whole set goes again.
            bool all = true;
            for (const auto& message : DiscoveryMessages(
                     settings_.topics, settings_.discoveryPrefix,
                     {gateway.modem, gateway.status.manufacturer, gateway.status.model},
                     settings_.notifyNumbers))
                all = connection.Publish(message.topic, message.payload, true).has_value() && all;
            if (all)
                announced_.insert(gateway.modem);
        }
        const auto counts = store_.CountsOf(
            gateway.modem, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString());
        const GatewayState state{gateway.modem,
                                 gateway.holding && GatewayRuns(gateway, kSilenceSeconds),
                                 gateway.status.signal, gateway.status.registration,
                                 counts ? counts->queued : 0};
        const RetainedMessage message = StateMessage(settings_.topics, state);
        if (published_[gateway.modem] != message.payload &&
            connection.Publish(message.topic, message.payload, true))
            published_[gateway.modem] = message.payload;
    }
    return true;
}

std::string GatewayWatch::ModemOfLevel(const std::string& level) const {
    const auto found = levels_.find(level);
    return found == levels_.end() ? std::string() : found->second;
}
