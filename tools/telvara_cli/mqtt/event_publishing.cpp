/*
 * Moves stored events to the broker and records how far they got. Turn first claims or renews the
 * channel, then writes the acknowledged point to the store, then publishes what fits the window;
 * Acknowledged, called from the connection's network loop, advances that point between turns.
 * Three event ids carry the state, with kept_ <= acknowledged_ <= published_ while the claim is
 * held. Whatever lies after acknowledged_ is sent again on a restart, so a receiver can see an
 * event twice.
 */
#include "event_publishing.h"

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include <QJsonDocument>
#include <QJsonObject>

#include "event_body.h"
#include "message_store.h"
#include "mqtt_connection.h"

namespace {

QJsonObject DataOf(const StoredEvent& event) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(event.data)).object();
}

bool TellsAnOutcome(const std::string& type) {
    return type == kEventSent || type == kEventFailed || type == kEventUnknown;
}

}  // namespace

std::string ThisHostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// "box:4120" splits at the last colon into host "box" and process 4120. Signal 0 only asks whether
// the process exists; one that exists but may not be signalled gives EPERM and so still counts as
// running. Zero and negative ids are kept out because kill takes them for process groups.
bool BridgeGone(const std::string& holder) {
    const auto colon = holder.rfind(':');
    if (colon == std::string::npos || holder.substr(0, colon) != ThisHostName())
        return false;
    const long pid = std::atol(holder.c_str() + colon + 1);
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

EventPublishing::EventPublishing(Settings settings, MessageStore& store)
    : settings_(std::move(settings)), store_(store) {}

// With 40 acknowledged and 55 published, the next look starts again after 40. The old message ids
// are forgotten, since a new client numbers its messages afresh.
void EventPublishing::Restart() {
    inFlight_.clear();
    events_.clear();
    published_ = acknowledged_;
}

bool EventPublishing::Turn(MqttConnection& connection) {
    const auto now = Clock::now();
    if (now >= nextClaim_ && !Claim())
        return false;
    if (!held_)
        return true;
    if (!KeepAcknowledged())
        return false;
    if (!held_ || inFlight_.size() >= kWindow || now < nextLook_)
        return true;
    const auto events = store_.EventsAfter(published_, static_cast<int>(kWindow - inFlight_.size()));
    if (!events)
        return false;
    // A refused publish is no store error: published_ stays at the last event that went out, and
    // the next turn goes on from there.
    for (const auto& event : *events)
        if (!Publish(connection, event))
            return true;
    if (events->empty())
        nextLook_ = now + kLook;
    return true;
}

bool EventPublishing::Claim() {
    const auto claim =
        store_.ClaimMqttChannel(settings_.channel, settings_.bridge, kClaimSeconds, BridgeGone);
    if (!claim)
        return false;
    nextClaim_ = Clock::now() + kRenew;
    // Only a newly won claim takes its start from the store; on a renewal the stored point may lag
    // behind acknowledged_.
    if (claim->held && !held_) {
        kept_ = acknowledged_ = claim->publishedThrough;
        Restart();
    }
    held_ = claim->held;
    return true;
}

bool EventPublishing::Publish(MqttConnection& connection, const StoredEvent& event) {
    const QJsonObject data = DataOf(event);
    const std::string modem = data["modem"].toString().toStdString();
    const auto mid = connection.Publish(settings_.topics.Event(modem.empty() ? "any" : modem, event.type),
                                        EventBody(event).toStdString(), false);
    if (!mid)
        return false;
    inFlight_.push_back({event.id, 1});
    events_[*mid] = event.id;
    published_ = event.id;
    if (!TellsAnOutcome(event.type))
        return true;
    const auto key = store_.RequestKeyOf(settings_.requestScope, data["id"].toInteger());
    if (!key || key->empty())
        return true;
    const QJsonObject result{{"id", QString::fromStdString(*key)},
                             {"outbox_id", data["id"]},
                             {"state", data["state"]},
                             {"error", data["error"]}};
    // The event now waits for two acknowledgements. The count rises only if this publish was
    // accepted, as otherwise the event would wait for one that cannot come.
    if (const auto told = connection.Publish(
            settings_.topics.SendResult(),
            QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString(), false)) {
        events_[*told] = event.id;
        ++inFlight_.back().waiting;
    }
    return true;
}

void EventPublishing::Acknowledged(int mid) {
    // The bridge passes on the ids of its other publishes too, such as states and answers; those
    // are not in the map.
    const auto found = events_.find(mid);
    if (found == events_.end())
        return;
    const long long id = found->second;
    events_.erase(found);
    const auto event = std::find_if(inFlight_.begin(), inFlight_.end(),
                                    [&](const InFlight& f) { return f.id == id; });
    if (event != inFlight_.end())
        --event->waiting;
    // With 7, 8 and 9 in flight and 8 and 9 acknowledged, nothing moves until 7 is; then the point
    // jumps to 9.
    while (!inFlight_.empty() && inFlight_.front().waiting <= 0) {
        acknowledged_ = inFlight_.front().id;
        inFlight_.pop_front();
    }
}

// One write for all that was acknowledged since the last turn. A bridge whose claim another
// took meanwhile stops; what it published goes again from the other, once more at worst.
bool EventPublishing::KeepAcknowledged() {
    if (acknowledged_ <= kept_)
        return true;
    if (store_.MarkMqttPublished(settings_.channel, settings_.bridge, acknowledged_)) {
        kept_ = acknowledged_;
        return true;
    }
    // The claim is gone, or the store failed: claimed again at the next turn.
    held_ = false;
    nextClaim_ = Clock::time_point{};
    return true;
}

void EventPublishing::End() {
    // Written before the release, because the next holder starts from the stored point.
    KeepAcknowledged();
    if (held_)
        store_.ReleaseMqttChannel(settings_.channel, settings_.bridge);
}
