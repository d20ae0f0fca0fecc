/*
 * Answers two monitoring routes from the message store, health as JSON and metrics as plain text.
 * Both handlers read the gateways and then the counts, and answer 503 when either is missing. Both
 * judge a gateway by Beating, so the health status and telvara_gateway_up follow the same rule.
 * The routes keep a reference to the store, which must outlive them.
 */
#include "api_health.h"

#include <QJsonArray>

#include "gateway_presence.h"
#include "http_router.h"
#include "message_store.h"

namespace {

// Zero when the counts have no entry for the queued state.
long long Queued(const StoreCounts& counts) {
    for (const auto& [state, count] : counts.outgoingByState)
        if (state == kQueued)
            return count;
    return 0;
}

// None when the gateway's status has no signal: health then writes null, and metrics leaves the
// sample out.
std::optional<int> Signal(const GatewayRecord& gateway) {
    return gateway.status.signal;
}

void Health(HttpExchange& exchange, MessageStore& store) {
    // Counted only once the first answered: a cut connection is said by the first.
    const auto gateways = store.Gateways();
    const auto counts = gateways ? store.Counts() : std::nullopt;
    if (!gateways || !counts)
        return exchange.Answer(ErrorAnswer(503, "store", "the store did not answer"));
    QJsonArray rows;
    // One beating gateway is enough for 200. With none, or with no gateway known at all, the
    // answer is 503, but it still carries the rows and the queued count, unlike the 503 for a
    // silent store.
    bool beating = false;
    for (const auto& gateway : *gateways) {
        const bool up = Beating(gateway);
        beating = beating || up;
        const auto signal = Signal(gateway);
        rows.append(QJsonObject{{"modem", QString::fromStdString(gateway.modem)},
                                {"host", QString::fromStdString(gateway.host)},
                                {"last_heartbeat", QString::fromStdString(gateway.seenAt)},
                                {"holding", up},
                                {"signal", signal ? QJsonValue(*signal) : QJsonValue()}});
    }
    exchange.Answer(JsonAnswer(beating ? 200 : 503,
                               {{"status", beating ? "ok" : "no gateway"},
                                {"gateways", rows},
                                {"queued", static_cast<qint64>(Queued(*counts))}}));
}

// A label's value as the text format writes it: \, " and line ends escaped.
QByteArray Label(const std::string& value) {
    QByteArray text;
    for (const char c : value) {
        // The backslash goes in front and the character follows unchanged, so a"b becomes a\"b. A
        // line end is replaced instead, by a backslash and an n.
        if (c == '\\' || c == '"')
            text += '\\';
        text += c == '\n' ? QByteArray("\\n") : QByteArray(1, c);
    }
    return text;
}

void Metrics(HttpExchange& exchange, MessageStore& store) {
    const auto gateways = store.Gateways();
    const auto counts = gateways ? store.Counts() : std::nullopt;
    if (!gateways || !counts)
        return exchange.Answer(ErrorAnswer(503, "store", "the store did not answer"));
    QByteArray text;
    // Writes the two header lines of a metric. The text format wants all samples of one metric
    // together under its header, so call this right before adding them and do not mix two metrics.
    const auto family = [&](const char* name, const char* type, const char* help) {
        text += QByteArray("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    };
    family("telvara_messages_received_total", "counter", "Messages received and kept.");
    text += "telvara_messages_received_total " + QByteArray::number(counts->received) + "\n";
    family("telvara_messages_outgoing", "gauge", "Messages to send, by state.");
    // One sample for each state in the counts; a state without an entry has no line. The separate
    // queued metric below is written in any case, with 0 when nothing waits.
    for (const auto& [state, count] : counts->outgoingByState)
        text += "telvara_messages_outgoing{state=\"" + Label(state) + "\"} " +
                QByteArray::number(count) + "\n";
    family("telvara_messages_queued", "gauge", "Messages waiting for a gateway.");
    text += "telvara_messages_queued " + QByteArray::number(Queued(*counts)) + "\n";
    family("telvara_webhook_deliveries", "gauge", "Webhook deliveries, pending and failed.");
    text += "telvara_webhook_deliveries{state=\"pending\"} " +
            QByteArray::number(counts->deliveriesPending) + "\n";
    text += "telvara_webhook_deliveries{state=\"failed\"} " +
            QByteArray::number(counts->deliveriesFailed) + "\n";
    family("telvara_gateway_up", "gauge", "1 while the gateway holds its modem and beats.");
    for (const auto& gateway : *gateways)
        text += "telvara_gateway_up{modem=\"" + Label(gateway.modem) + "\"} " +
                (Beating(gateway) ? "1" : "0") + "\n";
    family("telvara_gateway_signal", "gauge", "The modem's last AT+CSQ rssi (0-31, 99 unknown).");
    // A second pass over the gateways, because the samples of telvara_gateway_up and
    // telvara_gateway_signal may not be interleaved.
    for (const auto& gateway : *gateways)
        if (const auto signal = Signal(gateway))
            text += "telvara_gateway_signal{modem=\"" + Label(gateway.modem) + "\"} " +
                    QByteArray::number(*signal) + "\n";
    exchange.Answer({200, "text/plain; version=0.0.4; charset=utf-8", text, {}});
}

}  // namespace

void AddHealthRoutes(HttpRouter& router, MessageStore& store) {
    using Method = HttpRouter::Method;
    // Only health is registered as open; metrics gets the router's default access.
    router.Add(Method::Get, "/v1/health", [&store](HttpExchange& e) { Health(e, store); },
               HttpRouter::Access::Open);
    router.Add(Method::Get, "/metrics", [&store](HttpExchange& e) { Metrics(e, store); });
}
