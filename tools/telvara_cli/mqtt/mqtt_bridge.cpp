#include "mqtt_bridge.h"

#include <unistd.h>

#include "bridge_topics.h"
#include "event_publishing.h"
#include "gateway_watch.h"
#include "message_store.h"
#include "send_requests.h"
#include "store_link.h"
// (Qt after the driver's headers)
#include "interrupt_watch.h"
#include "qt_event_pump.h"

namespace {

using std::chrono::milliseconds;
using Clock = MqttConnection::Clock;

// How long one turn of the loop waits on the broker's socket.
constexpr milliseconds kTurn{10};
// How long the loop rests while the broker is away.
constexpr milliseconds kAwayRest{100};

class Bridge {
public:
    Bridge(const BridgeSettings& settings, MessageStore& store, CliOutput& output)
        : topics_{settings.prefix},
          store_(store),
          output_(output),
          gateways_({topics_, settings.discovery, settings.discoveryPrefix, settings.notifyNumbers},
                    store),
          events_({topics_, settings.connection.address.Name() + "/" + settings.prefix,
                   ThisHostName() + ":" + std::to_string(getpid()), RequestScope(settings.prefix)},
                  store),
          requests_({topics_, RequestScope(settings.prefix), settings.notifyNumbers}, store,
                    [this](const std::string& level) { return gateways_.ModemOfLevel(level); },
                    [this] { return StoreAway(); }),
          connection_(settings.connection,
                      {[this] { Connected(); }, [this](int mid) { events_.Acknowledged(mid); },
                       [this](const std::string& topic, const std::string& payload) {
                           Take(topic, payload);
                       },
                       [this] { events_.Restart(); },
                       [this](const std::string& note) { output_.Warning(note); }}) {}

    int Run() {
        while (!interrupt_.Interrupted()) {
            connection_.Step(kTurn);
            ProgramEventPump().PumpUntil([this] { return interrupt_.Interrupted(); },
                                         Clock::now() + std::chrono::milliseconds(1));
            if (!connection_.Connected()) {
                ProgramEventPump().PumpUntil([this] { return interrupt_.Interrupted(); },
                                             Clock::now() + kAwayRest);
                continue;
            }
            TurnOnTheStore();
        }
        if (connection_.Connected())
            connection_.Publish(topics_.Status(), "offline", true);
        connection_.Leave();
        events_.End();
        return kExitDone;
    }

private:
    // The ids of requests on the broker are the broker's prefix's own.
    static std::string RequestScope(const std::string& prefix) { return "mqtt:" + prefix; }

    void Connected() {
        connection_.Publish(topics_.Status(), "online", true);
        for (const auto& topic : requests_.Topics()) connection_.Subscribe(topic);
        connection_.Subscribe(topics_.Status());
        gateways_.Connected();
        events_.Restart();
    }

    void Take(const std::string& topic, const std::string& payload) {
        // The last will of a bridge before this one, told after this one came: not so.
        if (topic == topics_.Status()) {
            if (payload != "online")
                connection_.Publish(topics_.Status(), "online", true);
            return;
        }
        // The gateways are looked at first, so that a MODEM level is known.
        gateways_.Look(connection_);
        requests_.Take(topic, payload, [this](const std::string& to, const std::string& answer) {
            connection_.Publish(to, answer, false);
        });
    }

    // Nothing is taken from a lost store (a database restarted); it is opened again as the link
    // allows, and the events go on from where they were.
    void TurnOnTheStore() {
        if (!link_.Usable())
            return;
        const bool ok = gateways_.Look(connection_) && events_.Turn(connection_);
        if (!ok && link_.Failed())
            return;
        Told(ok);
    }

    std::string StoreAway() {
        if (link_.Usable())
            return {};
        return link_.LostText() + "; nothing is queued until it is back";
    }

    // A store that fails otherwise is said once, and again once it answers.
    void Told(bool ok) {
        if (!ok && !storeLost_)
            output_.Warning(store_.Error() + "; trying again");
        else if (ok && storeLost_)
            output_.Warning("the store answers again");
        storeLost_ = !ok;
    }

    BridgeTopics topics_;
    MessageStore& store_;
    CliOutput& output_;
    StoreLink link_{store_, [this](const std::string& said) { output_.Warning(said); },
                    "no event is taken from it meanwhile"};
    InterruptWatch interrupt_;
    GatewayWatch gateways_;
    EventPublishing events_;
    SendRequests requests_;
    MqttConnection connection_;
    bool storeLost_ = false;
};

}  // namespace

int RunBridge(const BridgeSettings& settings, MessageStore& store, CliOutput& output) {
    return Bridge(settings, store, output).Run();
}
