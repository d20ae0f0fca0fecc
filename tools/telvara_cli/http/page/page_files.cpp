#include "page_files.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QRegularExpression>

const QByteArray kPageSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'; "
    "require-trusted-types-for 'script'";

namespace {

// Names are plain: nothing in one can reach outside the page's own resources.
const QRegularExpression kPlainName(QStringLiteral("^[a-z][a-z_]*\\.(html|css|js|svg)$"));

QByteArray ContentTypeOf(const QString& name) {
    if (name.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (name.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    return "image/svg+xml";
}

void AddPageHeaders(QHttpServerResponse& response) {
    response.setHeader("Content-Security-Policy", kPageSecurityPolicy);
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("X-Frame-Options", "DENY");
    response.setHeader("Referrer-Policy", "no-referrer");
    response.setHeader("Cross-Origin-Opener-Policy", "same-origin");
    response.setHeader("Cross-Origin-Resource-Policy", "same-origin");
    // Small files, asked again each time so that a new program's page is never mixed with
    // the scripts of an older one.
    response.setHeader("Cache-Control", "no-cache");
}

}  // namespace

std::optional<PageFile> PageFileNamed(const QString& name) {
    if (!kPlainName.match(name).hasMatch())
        return std::nullopt;
    QFile file(QStringLiteral(":/page/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PageFile{file.readAll(), ContentTypeOf(name)};
}

QHttpServerResponse PageResponse(const QString& name) {
    const auto file = PageFileNamed(name);
    QHttpServerResponse response =
        file ? QHttpServerResponse(file->contentType, file->body)
             : QHttpServerResponse("text/plain; charset=utf-8", QByteArray("Not found\n"),
                                   QHttpServerResponse::StatusCode::NotFound);
    AddPageHeaders(response);
    return response;
}

void AddPageRoutes(QHttpServer& server) {
    server.route("/", QHttpServerRequest::Method::Get,
                 [] { return PageResponse(QStringLiteral("index.html")); });
    server.route("/page/<arg>", QHttpServerRequest::Method::Get,
                 [](const QString& name) { return PageResponse(name); });
}
