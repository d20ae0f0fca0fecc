/*
 * Runs each request through its checks in order: body size, URL, route, store, key; the first that
 * fails writes the answer and ends it. What passes is wrapped in an `HttpExchange`, which takes
 * over the responder, and given to the route's handler. The store is checked before the key
 * because keys are looked up in it. Afterwards a 503 from a route that needs the store makes the
 * link look at it.
 */
#include "http_face.h"

#include <QHttpServerResponder>

#include "api_keys.h"
#include "message_store.h"
#include "store_link.h"

namespace {

// What a route that needs the store answers while it is lost; /v1/health says so too.
HttpAnswer StoreLost(const StoreLink& link) {
    const QString message = QString::fromStdString(link.LostText() + "; opening it again");
    HttpAnswer answer = JsonAnswer(
        503, {{"status", "store lost"},
              {"error", QJsonObject{{"code", "store_lost"}, {"message", message}}}});
    answer.headers.emplace_back("Retry-After", "1");
    return answer;
}

}  // namespace

HttpFace::HttpFace(MessageStore& store, StoreLink& link, const HttpRouter& router)
    : store_(store), link_(link), router_(router) {}

// Either returns the owner or has already written the refusal, so the caller must not answer
// again. `error` tells the two failures apart: set, the store could not be read (503); empty, the
// key is absent or unknown (401).
std::optional<std::string> HttpFace::Authorized(const QHttpServerRequest& request,
                                                QHttpServerResponder& responder) {
    const QByteArray header = request.value("Authorization");
    std::string error;
    std::optional<std::string> owner;
    // "Bearer " is 7 characters, so a header of just that counts as no key.
    if (header.startsWith("Bearer ") && header.size() > 7)
        owner = KeyOwner(store_, header.mid(7).trimmed().toStdString(), error);
    if (owner)
        return owner;
    if (!error.empty()) {
        WriteAnswer(responder, link_.Failed()
                                   ? StoreLost(link_)
                                   : ErrorAnswer(503, "store", "the store did not answer"));
        return std::nullopt;
    }
    // The key given, if any, is neither said nor logged.
    HttpAnswer refused = ErrorAnswer(401, "unauthorized",
                                     "this needs a key of the gateway: Authorization: Bearer KEY");
    refused.headers.emplace_back("WWW-Authenticate", "Bearer");
    WriteAnswer(responder, refused);
    return std::nullopt;
}

bool HttpFace::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    // Exactly 65536 bytes still pass.
    if (request.body().size() > kMostBody) {
        WriteAnswer(responder, ErrorAnswer(413, "too_large", "the body holds more than 64 KiB"));
        return true;
    }
    if (!request.url().isValid()) {
        WriteAnswer(responder, ErrorAnswer(400, "bad_url", "the URL does not parse"));
        return true;
    }
    const auto match = router_.Find(request.method(), request.url().path());
    if (!match.route) {
        WriteAnswer(responder, match.pathKnown
                            ? ErrorAnswer(405, "method", "this path does not take this method")
                            : ErrorAnswer(404, "not_found", "no such path"));
        return true;
    }
    if (match.route->store == HttpRouter::Store::Needs && !link_.Usable()) {
        WriteAnswer(responder, StoreLost(link_));
        return true;
    }
    std::string client;
    // `client` stays empty for `Own` as well as `Open`.
    if (match.route->access == HttpRouter::Access::Key) {
        const auto owner = Authorized(request, responder);
        if (!owner)
            return true;
        client = *owner;
    }
    HttpExchange exchange(request, std::move(responder), match.params, client);
    match.route->handler(exchange);
    // A held request has status 0 here, so a 503 its `Later` gives does not reach the link from
    // this place.
    if (exchange.Status() == 503 && match.route->store == HttpRouter::Store::Needs)
        link_.Failed();
    return true;
}

void HttpFace::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    WriteAnswer(responder, ErrorAnswer(404, "not_found", "no such path"));
}
