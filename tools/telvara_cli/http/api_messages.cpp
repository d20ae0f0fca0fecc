/*
 * Queues messages, shows them singly or by page, and takes them back. Each handler checks its
 * input first and stops at the first step that fails, answering with that step's error. The
 * handlers that show messages share MessageJson, which joins a message with its reports and the
 * gateways its caller has read. The routes hold the store by reference, so it must outlive the
 * router.
 */
#include "api_messages.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "api_request.h"
#include "gateway_presence.h"
#include "http_router.h"
#include "message_delivery.h"
#include "message_intake.h"
#include "message_store.h"
#include "record_json.h"

namespace {

QJsonObject MessageJson(MessageStore& store, const OutgoingRecord& message,
                        const std::vector<GatewayRecord>& gateways) {
    QJsonObject object = OutgoingJson(message);
    QJsonArray reports;
    // When the reports cannot be read the message is still shown, with an empty list.
    const auto rows = store.ReportsOf(message.id).value_or(std::vector<StoredReport>{});
    for (const auto& row : rows) reports.append(ReportJson(row));
    object.insert("reports", reports);
    const std::string delivery = DeliveryOf(message, rows);
    // An empty string becomes null, so "delivery" and "waiting" are present in every message
    // object.
    object.insert("delivery", delivery.empty() ? QJsonValue() : QString::fromStdString(delivery));
    const std::string waiting = WaitingFor(message, gateways);
    object.insert("waiting", waiting.empty() ? QJsonValue() : QString::fromStdString(waiting));
    return object;
}

HttpAnswer StoreTrouble(MessageStore& store) {
    return ErrorAnswer(503, "store", QString::fromStdString(store.Error()));
}

void PostMessage(HttpExchange& exchange, MessageStore& store) {
    HttpAnswer refusal;
    const auto body = JsonBody(exchange.Request().body(), refusal);
    if (!body)
        return exchange.Answer(refusal);
    const auto message = MessageOfJson(*body, store, refusal);
    if (!message)
        return exchange.Answer(refusal);
    // A missing header reads as an empty value, which passes the length check and goes on to
    // QueueMessage as an empty key.
    const QByteArray key = exchange.Request().value("Idempotency-Key");
    if (key.size() > 255)
        return exchange.Answer(
            ErrorAnswer(400, "bad_header", "Idempotency-Key is longer than 255 bytes"));
    exchange.Answer(QueueMessage(store, *message, exchange.Client(), key.toStdString(),
                                 exchange.Request().body()));
}

void GetMessage(HttpExchange& exchange, MessageStore& store) {
    const auto id = PathId(exchange.Params().value(0));
    // Text that is no id never reaches the store, and ends in the same 404 as an id the store does
    // not hold.
    const auto message = id ? store.Outgoing(*id) : std::nullopt;
    if (!message)
        return exchange.Answer(ErrorAnswer(404, "not_found", "no such message"));
    const auto gateways = store.Gateways().value_or(std::vector<GatewayRecord>{});
    exchange.Answer(JsonAnswer(200, MessageJson(store, *message, gateways)));
}

void ListMessages(HttpExchange& exchange, MessageStore& store) {
    const QUrlQuery query(exchange.Request().url());
    HttpAnswer refusal;
    const auto after = NumberParameter(query, "after", 0, 0, LLONG_MAX, refusal);
    const auto limit = NumberParameter(query, "limit", 100, 1, 1000, refusal);
    // Both parameters are read before either is tested, so with after=-1&limit=0 the refusal sent
    // is the one for "limit", written last.
    if (!after || !limit)
        return exchange.Answer(refusal);
    // An absent "state" is passed on as an empty string. The cast loses nothing, as the limit is
    // at most 1000.
    const auto rows = store.OutboxPage(query.queryItemValue("state").toStdString(), *after,
                                       static_cast<int>(*limit));
    if (!rows)
        return exchange.Answer(StoreTrouble(store));
    // Read once for the whole page, not once for each message.
    const auto gateways = store.Gateways().value_or(std::vector<GatewayRecord>{});
    QJsonArray messages;
    for (const auto& row : *rows) messages.append(MessageJson(store, row, gateways));
    // The last row's id is where the next page starts: a page ending at id 57 gives next_after 57,
    // to be sent back as after=57. An empty page passes 0, which Page turns into null.
    exchange.Answer(Page("messages", messages, rows->empty() ? 0 : rows->back().id));
}

void CancelMessage(HttpExchange& exchange, MessageStore& store) {
    const auto id = PathId(exchange.Params().value(0));
    // The message is looked up first so that a failing Cancel below can be answered as a conflict
    // (409) and not as an unknown id.
    if (!id || !store.Outgoing(*id))
        return exchange.Answer(ErrorAnswer(404, "not_found", "no such message"));
    if (!store.Cancel(*id))
        return exchange.Answer(ErrorAnswer(409, "taken", QString::fromStdString(store.Error())));
    const auto gateways = store.Gateways().value_or(std::vector<GatewayRecord>{});
    exchange.Answer(JsonAnswer(200, MessageJson(store, *store.Outgoing(*id), gateways)));
}

}  // namespace

void AddMessageRoutes(HttpRouter& router, MessageStore& store) {
    using Method = HttpRouter::Method;
    router.Add(Method::Post, "/v1/messages", [&store](HttpExchange& e) { PostMessage(e, store); });
    router.Add(Method::Get, "/v1/messages", [&store](HttpExchange& e) { ListMessages(e, store); });
    router.Add(Method::Get, "/v1/messages/{id}",
               [&store](HttpExchange& e) { GetMessage(e, store); });
    router.Add(Method::Delete, "/v1/messages/{id}",
               [&store](HttpExchange& e) { CancelMessage(e, store); });
}
