/*
 * Checks the bridge's command line, gathers its settings and runs it. RunMqtt takes the broker
 * address first, then the options, the login file and the store, and the first of them that fails
 * ends the run with its exit code before any connection is tried. CheckOptions returns an empty
 * string when it finds nothing wrong, so the one error string serves both checks.
 */
#include "cli_mqtt.h"

#include <unistd.h>

#include "bridge_topics.h"
#include "event_publishing.h"
#include "message_store.h"
#include "mqtt_bridge.h"
#include "send_plan.h"
#include "store_commands.h"

namespace {

// The same id from run to run, so that the broker keeps what came for the bridge meanwhile.
std::string DefaultClientId(const std::string& prefix) {
    return "telvara-" + ModemTopicName(ThisHostName()) + "-" + ModemTopicName(prefix);
}

std::string CheckOptions(const CliRequest& request, const BrokerAddress& address) {
    if (!ValidTopicPrefix(request.prefix))
        return "bad --prefix " + request.prefix + ": topic levels without +, # or a leading $";
    if (!ValidTopicPrefix(request.discoveryPrefix))
        return "bad --discovery-prefix " + request.discoveryPrefix;
    if (!request.ca.empty() && !address.tls)
        return "--ca goes with an mqtts:// broker";
    // Tried here so that an unreadable file is a usage error at the start, not a TLS failure at
    // each connection attempt.
    if (!request.ca.empty() && access(request.ca.c_str(), R_OK) != 0)
        return "cannot read the authority " + request.ca;
    if (!request.notify.empty() && !request.discovery)
        return "--notify goes with --discovery";
    // Each number gets a trial plan with a placeholder text; the first that yields none is named
    // in the error.
    for (const auto& number : request.notify)
        if (const auto plan = PlanSend(number, "-", 0); !plan)
            return "bad --notify " + number + ": " + plan.error;
    return {};
}

}  // namespace

int RunMqtt(const CliRequest& request, CliOutput& output) {
    std::string error;
    const auto address = ParseBrokerUrl(request.broker, error);
    if (address)
        error = CheckOptions(request, *address);
    if (!address || !error.empty())
        return output.Error(error), kExitUsage;
    const auto login = ReadBrokerLogin(request.passwordFile, error);
    if (!login)
        return output.Error(error), kExitUsage;
    const auto store = OpenStore(request, output);
    if (!store)
        return kExitModem;
    BridgeSettings settings;
    // In the order of the Settings fields. The will has the same topic on which the bridge says
    // online, so that the retained "offline" replaces that word.
    settings.connection = {*address, *login, request.ca,
                           request.clientId.empty() ? DefaultClientId(request.prefix)
                                                    : request.clientId,
                           BridgeTopics{request.prefix}.Status()};
    settings.prefix = request.prefix;
    settings.discovery = request.discovery;
    settings.discoveryPrefix = request.discoveryPrefix;
    settings.notifyNumbers = request.notify;
    return RunBridge(settings, *store, output);
}
