/*
 * Registers the page's files as routes that need neither a key nor the store, so the page still
 * loads while the store is lost.
 */
#include "page_routes.h"

#include "http_exchange.h"
#include "http_router.h"
#include "page_files.h"

namespace {

void Serve(HttpExchange& exchange, const QString& name) {
    const PageAnswer page = PageFileAnswer(name);
    exchange.Answer({page.status, page.type, page.body, page.headers});
}

}  // namespace

void AddPageRoutes(HttpRouter& router) {
    using Method = HttpRouter::Method;
    router.Add(Method::Get, "/",
               [](HttpExchange& e) { Serve(e, PageFileAt(QStringLiteral("/"))); },
               HttpRouter::Access::Open, HttpRouter::Store::Free);
    // `{name}` takes one part: "/page/a/b" matches no route here.
    router.Add(Method::Get, "/page/{name}",
               [](HttpExchange& e) { Serve(e, e.Params().value(0)); }, HttpRouter::Access::Open,
               HttpRouter::Store::Free);
}
