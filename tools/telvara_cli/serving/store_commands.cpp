/*
 * Carries out the commands that work on the message store alone: queueing, listing, and sending by
 * way of a running gateway. Listings read the rows in pages, keep the last ones asked for and hand
 * each to the printing functions. A send through a gateway queues its message and then polls that
 * row until it reaches a final state, the gateway falls silent, the user interrupts or the time is
 * up. The store's error text is what tells a failure from a row that is not there.
 */
#include "store_commands.h"

#include <charconv>

#include "abandoned_sends.h"
#include "cli_json.h"
#include "gateway_presence.h"
#include "message_delivery.h"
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

// The longest a send waits for the gateway to take its message and tell the outcome.
constexpr auto kLongestGatewayWait = std::chrono::minutes(5);
// Over the longest wait of 5 minutes this makes at most about 6000 rounds, each reading the
// message's row anew.
constexpr auto kGatewayPoll = std::chrono::milliseconds(50);

// The final states; a message queued or being sent is still waited for.
bool Done(const OutgoingRecord& message) {
    return message.state == kSent || message.state == kFailed || message.state == kUnknown;
}

// As a send of this program prints it: each part's reference (in PDU mode, or with a report
// asked for), then "sent OK" or the error.
int TellOutcome(const OutgoingRecord& message, bool tellParts, std::size_t parts,
                CliOutput& output) {
    SendResult result{message.to, static_cast<int>(parts), message.references, message.report,
                      message.state == kSent};
    // A message that failed midway can have fewer references than parts: two references of three
    // parts print as 1 of 3 and 2 of 3.
    if (tellParts || message.report)
        for (std::size_t i = 0; i < message.references.size(); ++i)
            output.SentPart(i + 1, parts, message.references[i]);
    if (result.sent) {
        output.Sent(result);
        return kExitDone;
    }
    // With JSON a failure prints its result object too, and then the error, whose return value is
    // the exit status.
    if (output.json)
        output.Sent(result);
    return output.Error(message.error);
}

std::optional<long long> ParseId(const std::string& text) {
    long long id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be the number: "17" passes, "17x" stops short of the end, "0" and "-3"
    // are below 1, and a number too large for long long sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || id < 1)
        return std::nullopt;
    return id;
}

// Every row, or with a limit the last `limit` of them, oldest first: read a page at a time.
template <typename Read>
auto Last(int limit, Read read) -> decltype(read(0LL, 0)) {
    constexpr int kPage = 1000;
    decltype(read(0LL, 0)) rows;
    // Makes an empty list, so that a store without rows differs from a failed read, which is none.
    rows.emplace();
    long long after = 0;
    while (true) {
        auto page = read(after, kPage);
        // A failure on a later page drops the pages already read, rather than showing part of the
        // list as if it were whole.
        if (!page)
            return page;
        for (auto& row : *page) rows->push_back(std::move(row));
        // A short page is the last: 2500 rows come as 1000, 1000 and 500, while 2000 rows need a
        // third, empty page to end. Leaving here on an empty page also keeps back() below from
        // being called on an empty list.
        if (static_cast<int>(page->size()) < kPage)
            break;
        after = rows->back().id;
    }
    // The rows come oldest first, so the surplus is cut from the front: a limit of 20 on 2500 rows
    // erases the first 2480. A limit of 0 keeps them all.
    if (limit > 0 && rows->size() > static_cast<std::size_t>(limit))
        rows->erase(rows->begin(), rows->end() - limit);
    return rows;
}

}  // namespace

std::unique_ptr<MessageStore> OpenStore(const CliRequest& request, CliOutput& output) {
    std::string error;
    const auto location = ParseStoreUrl(ChosenStoreUrl(request.store), error);
    std::unique_ptr<MessageStore> store;
    // The gateway and a send into its queue make a store; the others read one that is there.
    const bool makes = request.command == "serve" || request.command == "http" ||
                       request.command == "http-key" || request.queue;
    // When the location cannot be parsed, the store stays null and the parser's error is the one
    // told below.
    if (location)
        store = MessageStore::Open(
            *location, error, makes ? StoreOpening::CreateIfMissing : StoreOpening::ExistingOnly);
    if (!store)
        output.Error(error);
    else if (store->Created())
        output.Info("made a new store: " + store->Location().Shown());
    return store;
}

int QueueSend(const CliRequest& request, CliOutput& output, MessageStore& store) {
    // The plan serves only as a check here: the store gets the number and the text as given, not
    // the parts.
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
    TellAbandonedSends(store, output);
    // An ID of 0 means that the option was not given.
    if (request.retryId) {
        if (!store.Retry(request.retryId))
            return output.Error(store.Error());
        output.Item("queued", std::to_string(request.retryId));
        return kExitDone;
    }
    if (request.cancelId) {
        if (!store.Cancel(request.cancelId))
            return output.Error(store.Error());
        output.Item("cancelled", std::to_string(request.cancelId));
        return kExitDone;
    }
    std::optional<std::vector<OutgoingRecord>> rows;
    if (!request.args.empty()) {
        const auto id = ParseId(request.args[0]);
        if (!id)
            return output.Error("an outbox ID is a number: " + request.args[0]), kExitUsage;
        const auto one = store.Outgoing(*id);
        // No row and no store error means that the ID is unknown; with an error text the read
        // itself failed.
        if (!one)
            return output.Error(store.Error().empty() ? "no message " + request.args[0]
                                                      : store.Error());
        rows = std::vector<OutgoingRecord>{*one};
    } else {
        rows = Last(request.limit, [&](long long after, int limit) {
            return store.OutboxPage(request.state, after, limit);
        });
    }
    const auto gateways = store.Gateways();
    if (!rows || !gateways)
        return output.Error(store.Error());
    // The reports of every row in one read, not one read a row.
    const auto reports = rows->empty() ? std::vector<StoredReport>{}
                                       : store.ReportsOfRange(rows->front().id, rows->back().id)
                                             .value_or(std::vector<StoredReport>{});
    // Rows and reports are walked side by side, which needs both in ascending order of message ID
    // and an outgoing ID in each report. With rows 4 and 7 and reports for 4, 5, 7 and 7, row 4
    // takes the first, the one for 5 is skipped, and row 7 takes the last two.
    auto next = reports.begin();
    for (const auto& row : *rows) {
        std::vector<StoredReport> own;
        while (next != reports.end() && *next->report.outgoing < row.id) ++next;
        for (; next != reports.end() && *next->report.outgoing == row.id; ++next)
            own.push_back(*next);
        ShowOutgoing(row, output, false, {DeliveryOf(row, own), WaitingFor(row, *gateways)});
    }
    output.out.flush();
    return kExitDone;
}

int ShowInbox(const CliRequest& request, CliOutput& output, MessageStore& store) {
    const auto rows = Last(request.limit, [&](long long after, int limit) {
        return store.ReceivedAfter(after, limit);
    });
    if (!rows)
        return output.Error(store.Error());
    for (const auto& row : *rows) ShowReceived(row, output);
    output.out.flush();
    return kExitDone;
}

int ShowReports(const CliRequest& request, CliOutput& output, MessageStore& store) {
    const auto rows = Last(request.limit, [&](long long after, int limit) {
        return store.ReportsAfter(after, limit);
    });
    if (!rows)
        return output.Error(store.Error());
    for (const auto& row : *rows) ShowStoredReport(row, output);
    output.out.flush();
    return kExitDone;
}

int SendThroughGateway(const CliRequest& request, CliOutput& output, MessageStore& store,
                       const std::string& modem, bool& handled) {
    handled = store.Serving(modem, kGatewaySilenceSeconds);
    // The status returned here means nothing by itself: the caller has to look at `handled` first.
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
        // The withdrawal decides which message is true: if it succeeds the text will not go out,
        // otherwise a gateway already has it and the user gets the ID to follow.
        if (store.Withdraw(*id, why))
            return output.Error(why + "; the message was not sent");
        return output.Error(why + "; the gateway has taken the message " + std::to_string(*id) +
                            " (telvara outbox shows what becomes of it)");
    };
    while (Clock::now() < deadline) {
        const auto message = store.Outgoing(*id);
        if (!message)
            return output.Error(store.Error());
        // Looked at before the gateway's presence, so that an outcome already stored is told even
        // if the gateway has stopped since.
        if (Done(*message))
            return TellOutcome(*message, !plan->textMode, plan->parts.pdus.size(), output);
        // Only a message still queued is given up when the gateway falls silent; one being sent is
        // waited for until its end or the deadline.
        if (message->state == kQueued && !store.Serving(modem, kGatewaySilenceSeconds))
            return giveUp("the gateway of " + modem + " stopped");
        // Waits up to 50 ms while events are handled, and less when an interrupt comes.
        ProgramEventPump().PumpUntil([&] { return interrupt.Interrupted(); },
                                     Clock::now() + kGatewayPoll);
        if (interrupt.Interrupted())
            return giveUp("interrupted");
    }
    return giveUp("the gateway did not send the message in time");
}
