/*
 * Keeps routes as lists of path parts and tries them in the order they were added; the first that
 * fits both path and method wins.
 */
#include "http_router.h"

namespace {

// Empty parts are dropped: "/v1//messages/" is the same path as "/v1/messages".
QStringList Parts(const QString& path) {
    return path.split('/', Qt::SkipEmptyParts);
}

// The open parts of `path` under `route`, when it matches.
bool Matches(const QStringList& route, const QStringList& path, QStringList& params) {
    params.clear();
    for (qsizetype i = 0; i < route.size(); ++i) {
        if (route[i] == "*") {
            params << path.mid(i).join('/');
            return true;
        }
        if (i >= path.size())
            return false;
        if (route[i].startsWith('{'))
            params << path[i];
        else if (route[i] != path[i])
            return false;
    }
    return route.size() == path.size();
}

}  // namespace

void HttpRouter::Add(Method method, const QString& path, Handler handler, Access access,
                     Store store) {
    routes_.push_back({method, Parts(path), std::move(handler), access, store});
}

HttpRouter::Match HttpRouter::Find(Method method, const QString& path) const {
    Match match;
    const QStringList parts = Parts(path);
    QStringList params;
    for (const Route& route : routes_) {
        if (!Matches(route.parts, parts, params))
            continue;
        match.pathKnown = true;
        if (route.method == method) {
            // Points into `routes_`, so a later `Add` may leave it dangling; add routes before
            // serving.
            match.route = &route;
            match.params = params;
            return match;
        }
    }
    return match;
}
