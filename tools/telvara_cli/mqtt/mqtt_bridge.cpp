#include "mqtt_bridge.h"

#include "bridge_topics.h"
#include "gateway_watch.h"
#include "message_store.h"
// (Qt after the driver's headers)
#include "interrupt_watch.h"
#include "qt_event_pump.h"

namespace {

using std::chrono::milliseconds;
using Clock = MqttConnection::Clock;

// How long one turn of the loop waits on the broker's socket: what the store holds goes out
// at most this late.
constexpr milliseconds kTurn{20};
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
          connection_(settings.connection,
                      {[this] { Connected(); }, [](int) {},
                       [](const std::string&, const std::string&) {}, [] {},
                       [this](const std::string& note) { output_.Warning(note); }}) {}

    int Run() {
        while (!interrupt_.Interrupted()) {
            connection_.Step(kTurn);
            ProgramEventPump().DoEvents();
            if (!connection_.Connected()) {
                ProgramEventPump().PumpUntil([this] { return interrupt_.Interrupted(); },
                                             Clock::now() + kAwayRest);
                continue;
            }
            Told(gateways_.Look(connection_));
        }
        if (connection_.Connected())
            connection_.Publish(topics_.Status(), "offline", true);
        connection_.Leave();
        return kExitDone;
    }

private:
    void Connected() {
        connection_.Publish(topics_.Status(), "online", true);
        gateways_.Connected();
    }

    // A store that fails is said once, and again once it answers.
    void Told(bool ok) {
        if (!ok && !storeLost_)
            output_.Warning(store_.Error());
        storeLost_ = !ok;
    }

    BridgeTopics topics_;
    MessageStore& store_;
    CliOutput& output_;
    InterruptWatch interrupt_;
    GatewayWatch gateways_;
    MqttConnection connection_;
    bool storeLost_ = false;
};

}  // namespace

int RunBridge(const BridgeSettings& settings, MessageStore& store, CliOutput& output) {
    return Bridge(settings, store, output).Run();
}
