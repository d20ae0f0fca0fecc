/*
 * Registers, lists and removes webhooks, and shows the deliveries made for one. A registration is
 * checked in full before a secret is made and the store is written to. The secret appears only in
 * the answer to that registration, since WebhookJson, used for the list, leaves it out. The
 * handlers only read and write the store; no webhook is called from here. The routes hold the
 * store by reference, so it must outlive the router.
 */
#include "api_webhooks.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrl>

#include "api_request.h"
#include "http_router.h"
#include "message_store.h"

namespace {

// Both the check of a registration and the texts of its refusals use this list, so a type added
// here is accepted and named to clients at once.
const QStringList kEventTypes{kEventReceived, kEventSent,      kEventFailed,
                              kEventUnknown,  kEventDelivered, kEventReport};

QString NewSecret() {
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // 32 bytes make 64 hex digits, so a secret is 70 characters with its prefix.
    return "whsec_" + QString::fromLatin1(bytes.toHex());
}

// The store keeps the event types as one string joined by commas, which is split here:
// "message.sent,message.failed" becomes a list of two. A type's name must therefore hold no comma.
QJsonObject WebhookJson(const WebhookRecord& webhook) {
    return {{"id", static_cast<qint64>(webhook.id)},
            {"url", QString::fromStdString(webhook.url)},
            {"events", QJsonArray::fromStringList(QString::fromStdString(webhook.events).split(','))},
            {"created_at", QString::fromStdString(webhook.createdAt)}};
}

HttpAnswer Unprocessable(const QString& reason) {
    return ErrorAnswer(422, "invalid", reason);
}

void AddWebhook(HttpExchange& exchange, MessageStore& store) {
    HttpAnswer refusal;
    const auto body = JsonBody(exchange.Request().body(), refusal);
    if (!body)
        return exchange.Answer(refusal);
    // toString() gives an empty string for a value that is missing or not a string; the isString()
    // test below refuses those.
    const QUrl url(body->value("url").toString(), QUrl::StrictMode);
    // QUrl also finds a relative URL such as "hook/1" valid, so the host and the scheme are tested
    // as well.
    if (!body->value("url").isString() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != "http" && url.scheme() != "https"))
        return exchange.Answer(Unprocessable("\"url\" must be an http:// or https:// URL"));
    // An empty list is refused too, so a webhook registered here has at least one event type.
    if (!body->value("events").isArray() || body->value("events").toArray().isEmpty())
        return exchange.Answer(Unprocessable("\"events\" must be a list of event types: " +
                                             kEventTypes.join(", ")));
    QStringList events;
    for (const QJsonValue& event : body->value("events").toArray()) {
        // An entry that is not a string, such as 5, reads as an empty string, is not in the list
        // and is refused.
        if (!kEventTypes.contains(event.toString()))
            return exchange.Answer(Unprocessable("no event type \"" + event.toString() +
                                                 "\"; there are " + kEventTypes.join(", ")));
        // Repeated types are dropped and the first order is kept: sent, failed, sent is stored as
        // sent, failed.
        if (!events.contains(event.toString()))
            events << event.toString();
    }
    const QString secret = NewSecret();
    // The URL is stored in its encoded form, and the answer below gives the same form, so the
    // client sees what was kept.
    const auto id = store.AddWebhook(url.toString(QUrl::FullyEncoded).toStdString(),
                                     events.join(',').toStdString(), secret.toStdString());
    if (!id)
        return exchange.Answer(ErrorAnswer(503, "store", QString::fromStdString(store.Error())));
    QJsonObject answer{{"id", static_cast<qint64>(*id)},
                       {"url", url.toString(QUrl::FullyEncoded)},
                       {"events", QJsonArray::fromStringList(events)},
                       {"secret", secret}};
    exchange.Answer(JsonAnswer(201, answer));
}

void ListWebhooks(HttpExchange& exchange, MessageStore& store) {
    const auto webhooks = store.Webhooks();
    if (!webhooks)
        return exchange.Answer(ErrorAnswer(503, "store", QString::fromStdString(store.Error())));
    QJsonArray rows;
    for (const auto& webhook : *webhooks) rows.append(WebhookJson(webhook));
    exchange.Answer(JsonAnswer(200, {{"webhooks", rows}}));
}

void RemoveWebhook(HttpExchange& exchange, MessageStore& store) {
    const auto id = PathId(exchange.Params().value(0));
    // The test of the id comes first, so the store is never asked to remove something for a
    // malformed path.
    if (!id || !store.RemoveWebhook(*id))
        return exchange.Answer(ErrorAnswer(404, "not_found", "no such webhook"));
    // 204 means an answer without content, so the body stays empty.
    exchange.Answer({204, "application/json", {}, {}});
}

// Each row has the same fields: a text that is empty or a status that is not there is given as
// null, not left out. "next_try_at" is shown only while the delivery is pending, since in another
// state no further try is due at that time.
QJsonObject DeliveryJson(const DeliveryRecord& delivery) {
    const auto text = [](const std::string& value) {
        return value.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(value));
    };
    return {{"id", static_cast<qint64>(delivery.id)},
            {"event_id", static_cast<qint64>(delivery.eventId)},
            {"event_type", QString::fromStdString(delivery.eventType)},
            {"state", QString::fromStdString(delivery.state)},
            {"tries", delivery.tries},
            {"last_status", delivery.lastStatus ? QJsonValue(*delivery.lastStatus) : QJsonValue()},
            {"last_error", text(delivery.lastError)},
            {"next_try_at", delivery.state == kDeliveryPending ? text(delivery.nextTryAt)
                                                               : QJsonValue()},
            {"created_at", text(delivery.createdAt)},
            {"finished_at", text(delivery.finishedAt)}};
}

void ListDeliveries(HttpExchange& exchange, MessageStore& store) {
    const auto id = PathId(exchange.Params().value(0));
    const QUrlQuery query(exchange.Request().url());
    HttpAnswer refusal;
    // The limit is checked before the webhook is looked for, so a bad limit is answered 400 even
    // for an unknown id.
    const auto limit = NumberParameter(query, "limit", 100, 1, 1000, refusal);
    if (!limit)
        return exchange.Answer(refusal);
    const auto webhooks = store.Webhooks();
    bool known = false;
    // `known` can become true only when the path held an id, which is what lets *id be used below.
    for (const auto& webhook : webhooks.value_or(std::vector<WebhookRecord>{}))
        known = known || (id && webhook.id == *id);
    if (!known)
        return exchange.Answer(ErrorAnswer(404, "not_found", "no such webhook"));
    const auto deliveries = store.Deliveries(*id, static_cast<int>(*limit));
    if (!deliveries)
        return exchange.Answer(ErrorAnswer(503, "store", QString::fromStdString(store.Error())));
    QJsonArray rows;
    for (const auto& delivery : *deliveries) rows.append(DeliveryJson(delivery));
    exchange.Answer(JsonAnswer(200, {{"deliveries", rows}}));
}

}  // namespace

void AddWebhookRoutes(HttpRouter& router, MessageStore& store) {
    using Method = HttpRouter::Method;
    router.Add(Method::Post, "/v1/webhooks", [&store](HttpExchange& e) { AddWebhook(e, store); });
    router.Add(Method::Get, "/v1/webhooks", [&store](HttpExchange& e) { ListWebhooks(e, store); });
    router.Add(Method::Delete, "/v1/webhooks/{id}",
               [&store](HttpExchange& e) { RemoveWebhook(e, store); });
    router.Add(Method::Get, "/v1/webhooks/{id}/deliveries",
               [&store](HttpExchange& e) { ListDeliveries(e, store); });
}
