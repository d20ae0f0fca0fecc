#include "page_files.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QByteArray kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'; "
    "require-trusted-types-for 'script'";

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

std::vector<std::pair<QByteArray, QByteArray>> PageHeaders() {
    return {{"Content-Security-Policy", kPolicy},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Cross-Origin-Opener-Policy", "same-origin"},
            {"Cross-Origin-Resource-Policy", "same-origin"},
            // Small files, asked again each time so that a new program's page is never mixed
            // with the scripts of an older one.
            {"Cache-Control", "no-cache"}};
}

}  // namespace

PageAnswer PageFileAnswer(const QString& name) {
    QFile file(QStringLiteral(":/page/") + name);
    if (!kPlainName.match(name).hasMatch() || !file.open(QIODevice::ReadOnly))
        return {404, "text/plain; charset=utf-8", "Not found\n", PageHeaders()};
    return {200, ContentTypeOf(name), file.readAll(), PageHeaders()};
}

QString PageFileAt(const QString& path) {
    if (path == QLatin1String("/"))
        return QStringLiteral("index.html");
    const QString prefix = QStringLiteral("/page/");
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}
