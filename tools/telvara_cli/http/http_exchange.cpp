/*
 * Carries one responder from request to answer, so that at most one answer goes out through it.
 * `HttpExchange` owns the responder until `Answer` spends it or `Hold` passes it to a `Later`; an
 * empty `responder_` marks it as gone in both classes. The socket is watched through a `QPointer`,
 * so an answer made after the client left is dropped.
 */
#include "http_exchange.h"

#include <QHttpServerResponder>
#include <QJsonDocument>

void WriteAnswer(QHttpServerResponder& responder, const HttpAnswer& answer) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    responder.writeHeader("Content-Type", answer.type);
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    for (const auto& [name, value] : answer.headers) responder.writeHeader(name, value);
    responder.writeBody(answer.body);
}

HttpAnswer JsonAnswer(int status, const QJsonObject& object) {
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

HttpAnswer ErrorAnswer(int status, const QString& code, const QString& message) {
    return JsonAnswer(status, {{"error", QJsonObject{{"code", code}, {"message", message}}}});
}

// `socket_` is read from `responder_`, so `responder_` must stay declared before it.
HttpExchange::HttpExchange(const QHttpServerRequest& request, QHttpServerResponder&& responder,
                           QStringList params, std::string client)
    : request_(request),
      responder_(std::make_shared<QHttpServerResponder>(std::move(responder))),
      socket_(responder_->socket()),
      params_(std::move(params)),
      client_(std::move(client)) {}

HttpExchange::~HttpExchange() {
    // A handler that neither answered nor held its request: the client is not left waiting.
    if (responder_ && responder_.use_count() == 1)
        Answer(ErrorAnswer(500, "internal", "no answer was made"));
}

void HttpExchange::Answer(const HttpAnswer& answer) {
    if (!responder_)
        return;
    if (socket_)
        WriteAnswer(*responder_, answer);
    // Set even when the socket is gone and nothing was written.
    status_ = answer.status;
    responder_.reset();
}

std::shared_ptr<HttpExchange::Later> HttpExchange::Hold() {
    auto later = std::make_shared<Later>(responder_, socket_);
    // Leaves `status_` at 0 and the destructor with nothing to answer.
    responder_.reset();
    return later;
}

void HttpExchange::Later::Answer(const HttpAnswer& answer) {
    if (!responder_)
        return;
    if (Open())
        WriteAnswer(*responder_, answer);
    responder_.reset();
}
