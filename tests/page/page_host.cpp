// The page's files alone on a loopback port, for the browser tests of what the page does by
// itself. Prints the port, then serves until it is ended.
#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <cstdio>

#include "page_files.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QHttpServer server;
    AddPageRoutes(server);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    if (port == 0) {
        std::fprintf(stderr, "page_host: cannot listen on loopback\n");
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    return app.exec();
}
