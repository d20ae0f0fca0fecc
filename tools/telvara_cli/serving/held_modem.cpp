/*
 * Answers signal and info from the store while a serve holds the port. It opens the store quietly,
 * checks that a serve is alive on this modem, finds that gateway's row by the modem's name and
 * prints the status kept there.
 */
#include "held_modem.h"

#include <sstream>

#include "com_port_name.h"
#include "gateway_name.h"
#include "message_store.h"
#include "port_open_failure.h"
#include "store_commands.h"
#include "store_lines.h"

// False leaves output and status untouched, so the caller can still say its own error. Once the
// row is found the answer is true, even when it is an error.
bool AnswerFromGateway(const CliRequest& request, CliOutput& output, int& status) {
    if (request.command != "signal" && request.command != "info")
        return false;
    // No store, or none that says so: the port's own error is said.
    std::ostringstream unsaid;
    CliOutput quiet{unsaid, unsaid};
    const auto store = OpenStore(request, quiet);
    const std::string modem = GatewayModemName(request.port);
    if (!store || !store->Serving(modem, kGatewaySilenceSeconds))
        return false;
    const auto gateways = store->Gateways();
    if (!gateways)
        return false;
    for (const GatewayRecord& gateway : *gateways) {
        if (gateway.modem != modem)
            continue;
        const GatewayModemStatus& heard = gateway.status;
        output.Warning(PortNameForUser(request.port, request.device,
                                       ComPortDevice(request.port)) +
                       " is held by telvara serve (pid " + std::to_string(gateway.pid) +
                       "): what it heard" +
                       (gateway.statusAt.empty() ? std::string()
                                                 : " at " + ShownTryTime(gateway.statusAt)));
        if (request.command == "signal") {
            // The comma sets status to the error's exit code first and then returns true: the
            // request counts as answered.
            if (!heard.signal)
                return status = output.Error("the serve has not heard the signal yet"), true;
            output.Signal(*heard.signal);
        } else {
            const auto known = [](const std::string& value) {
                return value.empty() ? std::nullopt : std::optional<std::string>(value);
            };
            // The gateway's status holds only maker and model of these five, so the others are
            // passed as not known.
            output.Items({{"manufacturer", known(heard.manufacturer)},
                          {"model", known(heard.model)},
                          {"revision", std::nullopt},
                          {"serial", std::nullopt},
                          {"number", std::nullopt}});
        }
        status = kExitDone;
        return true;
    }
    return false;
}
