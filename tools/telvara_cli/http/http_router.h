#pragma once

#include <functional>
#include <vector>

#include <QHttpServerRequest>
#include <QString>
#include <QStringList>

#include "http_exchange.h"

// The routes of the HTTP face: a method and a path, whose parts in braces ({id}) are taken as
// they come and a last part "*" takes the rest. Each face adds its own routes:
//
//   router.Add(Method::Get, "/v1/messages/{id}", handler);
//   router.Add(Method::Get, "/", page, HttpRouter::Access::Open);
class HttpRouter {
public:
    using Method = QHttpServerRequest::Method;
    using Handler = std::function<void(HttpExchange&)>;
    // Key: only with a key of the store (Authorization: Bearer KEY). Open: for anyone.
    // Own: the handler checks the key itself (a form's password).
    enum class Access { Key, Open, Own };
    // Needs: answered 503 while the store is lost. Free: served without it (the page's files).
    enum class Store { Needs, Free };

    struct Route {
        Method method;
        QStringList parts;
        Handler handler;
        Access access;
        Store store;
    };
    struct Match {
        const Route* route = nullptr;  // none: no route for this method and path
        QStringList params;
        bool pathKnown = false;  // a route has the path, for another method (405)
    };

    void Add(Method method, const QString& path, Handler handler, Access access = Access::Key,
             Store store = Store::Needs);
    Match Find(Method method, const QString& path) const;

private:
    std::vector<Route> routes_;
};
