#include "store_commands.h"

#include "cli_json.h"
#include "cli_send_plan.h"
#include "gateway_beat.h"
#include "gateway_name.h"
#include "message_store.h"
#include "store_lines.h"
// (Qt after the driver's headers)
#include "interrupt_watch.h"
#include "qt_event_pump.h"

namespace {

using Clock = EventPump::Clock;

constexpr int kGatewaySilenceSeconds = static_cast<int>(kGatewaySilence.count());
// The longest a send waits for the gateway to take its message and tell the outcome.
constexpr auto kLongestGatewayWait = std::chrono::minutes(5);
constexpr auto kGatewayPoll = std::chrono::milliseconds(50);

bool Done(const OutgoingRecord& message) {
    return message.state == kSent || message.state == kFailed || message.state == kUnknown;
}

// As a send of this program prints it: each part's reference (in PDU mode, or with a report
// asked for), then "sent OK" or the error.
int TellOutcome(const OutgoingRecord& message, bool tellParts, std::size_t parts,
                CliOutput& output) {
    SendResult result{message.to, static_cast<int>(parts), message.references, message.report,
                      message.state == kSent};
    if (tellParts || message.report)
        for (std::size_t i = 0; i < message.references.size(); ++i)
            output.SentPart(i + 1, parts, message.references[i]);
    if (result.sent) {
        output.Sent(result);
        return kExitDone;
    }
    if (output.json)
        output.Sent(result);
    return output.Error(message.error);
}

}  // namespace

std::unique_ptr<MessageStore> OpenStore(const CliRequest& request, CliOutput& output) {
    std::string error;
    const auto location = ParseStoreUrl(ChosenStoreUrl(request.store), error);
    std::unique_ptr<MessageStore> store;
    if (location)
        store = MessageStore::Open(*location, error);
    if (!store)
        output.Error(error);
    return store;
}

int QueueSend(const CliRequest& request, CliOutput& output, MessageStore& store) {
    const auto plan = PlanSend(request.args[0], request.args[1], 0, request.report);
    if (!plan)
        return output.Error(plan.error);
    const auto id = store.Queue(request.args[0], request.args[1],
                                request.portGiven ? GatewayModemName(request.port) : "",
                                request.report);
    if (!id)
        return output.Error(store.Error());
    output.Item("queued", std::to_string(*id));
    return kExitDone;
}

int ShowOutbox(const CliRequest& request, CliOutput& output, MessageStore& store) {
    if (request.retryId) {
        if (!store.Retry(request.retryId))
            return output.Error(store.Error());
        output.Item("queued", std::to_string(request.retryId));
        return kExitDone;
    }
    const auto rows = store.Outbox();
    if (!rows)
        return output.Error(store.Error());
    for (const auto& row : *rows) ShowOutgoing(row, output);
    return kExitDone;
}

int ShowInbox(const CliRequest&, CliOutput& output, MessageStore& store) {
    const auto rows = store.Received();
    if (!rows)
        return output.Error(store.Error());
    for (const auto& row : *rows) ShowReceived(row, output);
    return kExitDone;
}

int SendThroughGateway(const CliRequest& request, CliOutput& output, MessageStore& store,
                       const std::string& modem, bool& handled) {
    handled = store.Serving(modem, kGatewaySilenceSeconds);
    if (!handled)
        return kExitModem;
    const auto plan = PlanSend(request.args[0], request.args[1], 0, request.report);
    if (!plan)
        return output.Error(plan.error);
    const auto id = store.Queue(request.args[0], request.args[1], modem, request.report);
    if (!id)
        return output.Error(store.Error());
    InterruptWatch interrupt;
    const auto deadline = Clock::now() + kLongestGatewayWait;
    // Given up on: taken back while no gateway has it, so that it does not go later unseen.
    const auto giveUp = [&](const std::string& why) {
        if (store.Withdraw(*id, why))
            return output.Error(why + "; the message was not sent");
        return output.Error(why + "; the gateway has taken the message " + std::to_string(*id) +
                            " (telvara outbox shows what becomes of it)");
    };
    while (Clock::now() < deadline) {
        const auto message = store.Outgoing(*id);
        if (!message)
            return output.Error(store.Error());
        if (Done(*message))
            return TellOutcome(*message, !plan->textMode, plan->parts.pdus.size(), output);
        if (message->state == kQueued && !store.Serving(modem, kGatewaySilenceSeconds))
            return giveUp("the gateway of " + modem + " stopped");
        ProgramEventPump().PumpUntil([&] { return interrupt.Interrupted(); },
                                     Clock::now() + kGatewayPoll);
        if (interrupt.Interrupted())
            return giveUp("interrupted");
    }
    return giveUp("the gateway did not send the message in time");
}
