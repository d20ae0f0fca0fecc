#pragma once

#include <QAbstractHttpServer>

#include "http_router.h"

class MessageStore;
class StoreLink;

// The HTTP face's server: each request checked (its size, its key), then given to its route.
// While the store is lost (a database restarted) a route that needs it is answered 503 at once,
// and the store is opened again as `link` allows; an answer of 503 has the link look whether
// the store was lost.
class HttpFace : public QAbstractHttpServer {
public:
    HttpFace(MessageStore& store, StoreLink& link, const HttpRouter& router);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // The key's name; none, answered, when the request has no key of the store.
    std::optional<std::string> Authorized(const QHttpServerRequest& request,
                                          QHttpServerResponder& responder);

    MessageStore& store_;
    StoreLink& link_;
    const HttpRouter& router_;
};

// The most a request's body may hold.
inline constexpr qsizetype kMostBody = 64 * 1024;
