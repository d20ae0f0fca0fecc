/*
 * Turns a request for a message into a queued record and its HTTP answer. `MessageOfJson` checks
 * the JSON types and passes the message to `CheckMessage`, which checks its content, counts its
 * parts and looks up the modem. `QueueMessage` relies on that outcome: it checks nothing again and
 * stores `parts` as given, so a message must come through `CheckMessage` first. Store failures
 * become 503, faults of the message 422.
 */
#include "message_intake.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include "cli_send_plan.h"
#include "message_store.h"

namespace {

HttpAnswer Unprocessable(const QString& reason) {
    return ErrorAnswer(422, "invalid", reason);
}

QJsonObject Accepted(long long id, int parts) {
    return {{"id", static_cast<qint64>(id)}, {"state", kQueued}, {"parts", parts}};
}

}  // namespace

std::optional<MessageRequest> MessageOfJson(const QJsonObject& body, MessageStore& store,
                                            HttpAnswer& refusal) {
    MessageRequest message;
    // Types are checked before the values are read, because `toString` and `toBool` turn a wrong
    // type into an empty or false value without a word. In each refusal the comma sets `refusal`
    // first and then returns none.
    if (!body.value("to").isString())
        return refusal = Unprocessable("\"to\" must be a string: the number"), std::nullopt;
    if (!body.value("text").isString())
        return refusal = Unprocessable("\"text\" must be a string"), std::nullopt;
    if (!body.value("report").isUndefined() && !body.value("report").isBool())
        return refusal = Unprocessable("\"report\" must be true or false"), std::nullopt;
    // A null modem is let through and becomes the empty string, any gateway; a null `report` is
    // refused above.
    if (!body.value("modem").isUndefined() && !body.value("modem").isNull() &&
        !body.value("modem").isString())
        return refusal = Unprocessable("\"modem\" must be a string"), std::nullopt;
    message.to = body.value("to").toString().toStdString();
    message.text = body.value("text").toString().toStdString();
    message.report = body.value("report").toBool();
    message.modem = body.value("modem").toString().toStdString();
    return CheckMessage(std::move(message), store, refusal);
}

std::optional<MessageRequest> CheckMessage(MessageRequest message, MessageStore& store,
                                           HttpAnswer& refusal) {
    if (message.text.empty())
        return refusal = Unprocessable("the text is empty"), std::nullopt;
    const auto plan = PlanSend(message.to, message.text, 0, message.report);
    if (!plan)
        return refusal = Unprocessable(QString::fromStdString(plan.error)), std::nullopt;
    message.parts = static_cast<int>(plan->parts.pdus.size());
    if (message.parts > kMostParts)
        return refusal = Unprocessable("the text needs " + QString::number(message.parts) +
                                       " parts; at most " + QString::number(kMostParts)),
               std::nullopt;
    // The store is read only when a modem is named, so other messages pass this check with the
    // store out of reach.
    if (!message.modem.empty()) {
        const auto gateways = store.Gateways();
        if (!gateways)
            return refusal = ErrorAnswer(503, "store", QString::fromStdString(store.Error())),
                   std::nullopt;
        bool known = false;
        for (const auto& gateway : *gateways) known = known || gateway.modem == message.modem;
        if (!known)
            return refusal = Unprocessable("no gateway has served the modem \"" +
                                           QString::fromStdString(message.modem) +
                                           "\" on this store"),
                   std::nullopt;
    }
    return message;
}

HttpAnswer QueueMessage(MessageStore& store, const MessageRequest& message,
                        const std::string& client, const std::string& key,
                        const QByteArray& body) {
    if (key.empty()) {
        // Without a key a repeated request queues a second message.
        const auto id =
            store.Queue(message.to, message.text, message.modem, message.report, message.parts);
        if (!id)
            return ErrorAnswer(503, "store", QString::fromStdString(store.Error()));
        return JsonAnswer(202, Accepted(*id, message.parts));
    }
    OutgoingRecord record;
    record.to = message.to;
    record.text = message.text;
    record.forModem = message.modem;
    record.report = message.report;
    record.parts = message.parts;
    // Taken over the raw bytes, not the parsed message: the same JSON with one more space is
    // another body and gets 409 under the same key.
    const std::string fingerprint =
        QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString();
    std::string answer;
    // The client goes in beside the key, so that two clients may pick the same one.
    const Once once = store.QueueOnce(
        {"http:" + client, key, fingerprint}, record,
        [&](long long id) {
            return QJsonDocument(Accepted(id, message.parts)).toJson(QJsonDocument::Compact)
                .toStdString();
        },
        answer);
    switch (once) {
        case Once::Done:
        case Once::Repeat:
            // For a repeat `answer` holds the text of the first time, with the first message's id,
            // so both cases are sent alike.
            return {202, "application/json", QByteArray::fromStdString(answer), {}};
        case Once::Conflict:
            return ErrorAnswer(409, "idempotency_conflict",
                               "this Idempotency-Key came with another body");
        case Once::Failed:
            break;
    }
    return ErrorAnswer(503, "store", QString::fromStdString(store.Error()));
}
