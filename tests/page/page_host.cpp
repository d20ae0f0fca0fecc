// The page's files alone on a loopback port, for the browser tests of what the page does by
// itself. Prints the port, then serves until it is ended.
#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <cstdio>

#include "page_files.h"

namespace {

QHttpServerResponse ResponseOf(const PageAnswer& answer) {
    QHttpServerResponse response(answer.type, answer.body,
                                 static_cast<QHttpServerResponse::StatusCode>(answer.status));
    for (const auto& [name, value] : answer.headers)
        response.setHeader(name, value);
    return response;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QHttpServer server;
    server.route("/", QHttpServerRequest::Method::Get,
                 [] { return ResponseOf(PageFileAnswer(PageFileAt("/"))); });
    server.route("/page/<arg>", QHttpServerRequest::Method::Get, [](const QString& name) {
        return ResponseOf(PageFileAnswer(PageFileAt("/page/" + name)));
    });
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    if (port == 0) {
        std::fprintf(stderr, "page_host: cannot listen on loopback\n");
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    return app.exec();
}
