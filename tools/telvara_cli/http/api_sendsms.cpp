/*
 * Takes a message from a query or a form, queues it and answers in plain text. The key comes as a
 * parameter, so SendSms looks up its owner itself before anything else. It then checks the
 * charset, the report settings and the message in turn, and queues only when all of them have
 * passed. A report URL is kept as a webhook tied to the id of the queued message.
 */
#include "api_sendsms.h"

#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include "api_keys.h"
#include "http_router.h"
#include "message_intake.h"
#include "message_store.h"

namespace {

// The answers of this route are plain text, as the programs that call it read them.
HttpAnswer Text(int status, const QByteArray& text) {
    return {status, "text/plain; charset=utf-8", text + "\n", {}};
}

// The parameters, from the query and (POST) a form body, as the bytes sent: '+' a space, %XX
// the byte XX.
std::map<QString, QByteArray> Parameters(const QHttpServerRequest& request) {
    std::map<QString, QByteArray> parameters;
    const auto add = [&](const QByteArray& encoded) {
        for (const QByteArray& pair : encoded.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype equals = pair.indexOf('=');
            // '+' is replaced before the escapes are decoded, so that an escaped plus survives:
            // "a+b%2Bc" becomes "a b+c".
            const auto decoded = [](QByteArray part) {
                return QByteArray::fromPercentEncoding(part.replace('+', ' '));
            };
            // A repeated name overwrites the earlier value. The body is added after the query, so
            // a form field wins over a query parameter of the same name.
            parameters[QString::fromUtf8(decoded(pair.left(equals)))] =
                equals < 0 ? QByteArray() : decoded(pair.mid(equals + 1));
        }
    };
    // The query is taken still encoded, so an escaped '&' or '=' inside a value does not split it,
    // and the value's bytes stay in the sender's charset until they are decoded.
    add(request.url().query(QUrl::FullyEncoded).toLatin1());
    if (request.method() == QHttpServerRequest::Method::Post)
        add(request.body());
    return parameters;
}

void SendSms(HttpExchange& exchange, MessageStore& store) {
    auto parameters = Parameters(exchange.Request());
    std::string error;
    const auto owner = KeyOwner(store, parameters["password"].toStdString(), error);
    // An empty `error` means the store was read and no key matched; otherwise the store itself
    // failed.
    if (!owner)
        return exchange.Answer(error.empty() ? Text(401, "Authorization failed")
                                             : Text(503, "Temporarily unavailable"));
    // count() comes before the lookup because operator[] would add an empty entry, and an absent
    // charset could no longer be told from an empty one.
    const QByteArray charset = parameters.count("charset") ? parameters["charset"] : "UTF-8";
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return exchange.Answer(Text(422, "Unknown charset " + charset));
    const QString text = decoder.decode(parameters["text"]);
    if (decoder.hasError())
        return exchange.Answer(Text(422, "The text is not " + charset));
    const QString dlrUrl = QString::fromUtf8(parameters["dlr-url"]);
    bool maskOk = true;
    const int mask = parameters.count("dlr-mask") ? parameters["dlr-mask"].toInt(&maskOk) : 31;
    const QUrl reportUrl(QString(dlrUrl).replace("%d", "0").replace("%p", "0"), QUrl::StrictMode);
    if (!dlrUrl.isEmpty() && (!reportUrl.isValid() || reportUrl.host().isEmpty() ||
                              (reportUrl.scheme() != "http" && reportUrl.scheme() != "https")))
        return exchange.Answer(Text(422, "dlr-url must be an http:// or https:// URL"));
    if (!maskOk || mask < 0 || mask > 31)
        return exchange.Answer(Text(422, "dlr-mask must be a number from 0 to 31"));
    HttpAnswer refusal;
    // The message asks for a report only with a URL and one of the mask's three low bits: 31 & 7
    // is 7 and asks, 8 & 7 is 0 and does not, though the webhook is still added for a mask of 8.
    MessageRequest asked{parameters["to"].toStdString(), text.toStdString(), {},
                         !dlrUrl.isEmpty() && (mask & 7) != 0, 0};
    const auto message = CheckMessage(asked, store, refusal);
    if (!message)
        return exchange.Answer(Text(refusal.status, refusal.body));
    // The report URL takes the message's events from before it was queued: a gateway may
    // send it, and tell so, before the URL is kept.
    const auto before = store.LastEventId();
    if (!before)
        return exchange.Answer(Text(503, "Temporarily unavailable"));
    const auto id = store.Queue(message->to, message->text, {}, message->report, message->parts);
    if (!id)
        return exchange.Answer(Text(503, "Temporarily unavailable"));
    // With a mask of 0 no webhook is kept, even when a URL was given.
    if (!dlrUrl.isEmpty() && mask != 0 &&
        !store.AddWebhook(dlrUrl.toStdString(),
                          "message.delivered,message.report,message.sent,message.failed,message.unknown",
                          {}, *id, mask, *before))
        return exchange.Answer(Text(503, "Temporarily unavailable"));
    exchange.Answer(Text(202, "0: Accepted for delivery"));
}

}  // namespace

void AddSendSmsRoutes(HttpRouter& router, MessageStore& store) {
    using Method = HttpRouter::Method;
    // One handler serves both methods, as Parameters reads the body only for POST.
    for (const Method method : {Method::Get, Method::Post})
        router.Add(method, "/cgi-bin/sendsms", [&store](HttpExchange& e) { SendSms(e, store); },
                   HttpRouter::Access::Own);
}
