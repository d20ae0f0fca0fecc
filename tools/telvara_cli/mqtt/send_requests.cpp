/*
 * Turns a message from the broker into a queued text and a JSON answer. Take matches the topic,
 * resolves the modem and fills an Asked from either a plain notify text or a JSON request; Answer
 * then checks the text, asks whether the store is away and queues it. The key decides how it is
 * queued: with one, once for that key; without one, each time it comes. A refusal on the way ends
 * the request with a "rejected" answer.
 */
#include "send_requests.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "message_store.h"
#include "send_plan.h"

namespace {

// A request's id: a string or a whole number, as a client would give either.
std::string KeyOf(const QJsonValue& id) {
    // The string "7" and the number 7 give the same key. An empty string gives an empty key, which
    // Take refuses as no id.
    if (id.isString())
        return id.toString().toStdString();
    // toInteger gives 0 for a number that is not whole, so 1.5 fails the comparison and has no
    // key, while 0 itself becomes "0".
    if (id.isDouble() && id.toDouble() == static_cast<double>(id.toInteger()))
        return std::to_string(id.toInteger());
    return {};
}

std::string Result(const std::string& key, std::optional<long long> outbox, const char* state,
                   const std::string& error) {
    const QJsonObject result{
        {"id", key.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(key))},
        {"outbox_id", outbox ? QJsonValue(static_cast<qint64>(*outbox)) : QJsonValue()},
        {"state", state},
        {"error", error.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(error))}};
    return QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString();
}

std::string Rejected(const std::string& key, const std::string& why) {
    return Result(key, std::nullopt, "rejected", why);
}

// The parts of a text as it will be sent; the text refused with the reason otherwise.
std::optional<int> PartsOf(const std::string& to, const std::string& text, std::string& error) {
    const auto plan = PlanSend(to, text, 0);
    if (!plan) {
        error = plan.error;
        return std::nullopt;
    }
    return static_cast<int>(plan->parts.pdus.size());
}

}  // namespace

std::vector<std::string> SendRequests::Topics() const {
    return {settings_.topics.Send(), settings_.topics.AnySend(), settings_.topics.AnyNotify()};
}

bool SendRequests::Take(const std::string& topic, const std::string& payload,
                        const Publish& publish) {
    const auto request = settings_.topics.RequestOf(topic);
    if (!request)
        return false;
    // From here on the topic is a request's: each path publishes one answer and gives true, also
    // when the request is refused.
    const auto answer = [&](const std::string& result) {
        publish(settings_.topics.SendResult(), result);
        return true;
    };
    Asked asked;
    if (!request->modemLevel.empty()) {
        // Resolved before the payload is read, so this refusal carries a null id.
        asked.modem = modemOf_(request->modemLevel);
        if (asked.modem.empty())
            return answer(Rejected({}, "no gateway " + request->modemLevel + " on this store"));
    }
    if (request->notify) {
        // The payload is the text as it stands, not JSON. The key stays empty, so the same notify
        // handed over twice is queued twice.
        asked.to = NotifyNumber(request->digits);
        asked.text = payload;
        if (asked.to.empty())
            return answer(Rejected({}, "+" + request->digits + " is not a --notify number"));
        return answer(Answer(asked));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return answer(Rejected({}, "not a JSON object: {\"to\", \"text\", \"id\"}"));
    const QJsonObject object = document.object();
    asked.key = KeyOf(object["id"]);
    if (asked.key.empty())
        return answer(Rejected({}, "no \"id\": each request needs one, so that it is sent once"));
    // The key is known by now, so this refusal and those of Answer can name the request's id.
    if (!object["to"].isString() || !object["text"].isString())
        return answer(Rejected(asked.key, "\"to\" and \"text\" are strings"));
    asked.to = object["to"].toString().toStdString();
    asked.text = object["text"].toString().toStdString();
    return answer(Answer(asked));
}

// Queued once for its key (a notify, which has none, each time), or why not.
std::string SendRequests::Answer(const Asked& asked) {
    std::string why;
    // Checked before the store is asked, so a text that cannot be sent gets its own reason even
    // while the store is away.
    const auto parts = PartsOf(asked.to, asked.text, why);
    if (!parts)
        return Rejected(asked.key, why);
    if (const std::string away = away_(); !away.empty())
        return Rejected(asked.key, away);
    OutgoingRecord message;
    message.to = asked.to;
    message.text = asked.text;
    message.forModem = asked.modem;
    message.parts = *parts;
    if (asked.key.empty()) {
        const auto id = store_.Queue(message.to, message.text, message.forModem, false, *parts);
        return id ? Result({}, id, kQueued, {}) : Rejected({}, store_.Error());
    }
    std::string answer;
    // Number, modem and text together stand for the message behind the key, so a repeat can be
    // told from another message under the same id.
    const RepeatableRequest request{settings_.scope, asked.key,
                                    asked.to + "\n" + asked.modem + "\n" + asked.text};
    // The answer is built in a callback because it names the outbox id, known only once the
    // message is queued.
    switch (store_.QueueOnce(request, message,
                             [&](long long id) { return Result(asked.key, id, kQueued, {}); },
                             answer)) {
        case Once::Done:
        case Once::Repeat:
            return answer;
        case Once::Conflict:
            return Rejected(asked.key, "the id " + asked.key + " was given to another message");
        case Once::Failed:
            break;
    }
    return Rejected(asked.key, store_.Error());
}

std::string SendRequests::NotifyNumber(const std::string& digits) const {
    // Both "+4512" and "4512" in the settings match the digits 4512; the number is returned as the
    // settings spell it.
    for (const auto& number : settings_.notifyNumbers)
        if ((number.starts_with("+") ? number.substr(1) : number) == digits)
            return number;
    return {};
}
