/*
 * Runs the HTTP API from its command line arguments until it is interrupted. RunHttp checks the
 * address, the TLS files and the presence of a key before it listens, so a bad setup ends with an
 * error and no open port. The router, the face and the webhook sender then work on one store,
 * driven by the event loop that RunHttp turns itself. The ending has a fixed order: close the
 * listener, answer the held requests, stop the sender, then give what is under way a limited time
 * to finish.
 */
#include "cli_http.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>

#include "api_health.h"
#include "api_inbox.h"
#include "api_messages.h"
#include "api_sendsms.h"
#include "api_webhooks.h"
#include "http_face.h"
#include "http_listener.h"
#include "interrupt_watch.h"
#include "message_store.h"
#include "page_routes.h"
#include "store_commands.h"
#include "store_link.h"
#include "webhook_sender.h"

namespace {

// Connections at once; more are told 503.
constexpr int kMostConnections = 256;
// How long an ending http waits for the deliveries in flight.
constexpr int kEndingMilliseconds = 12'000;

// Port 0 is accepted and lets the system choose one, which is why the port printed at the start is
// asked of the listener.
struct Listen {
    QHostAddress address;
    quint16 port = 0;
};

// ADDR:PORT, [IPv6]:PORT.
std::optional<Listen> ParseListen(const std::string& text) {
    // The last colon separates the port, so those of an IPv6 address stay in the host:
    // "[::1]:8725" gives "[::1]" and 8725, and the brackets are then removed.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    QString host = QString::fromStdString(text.substr(0, colon));
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = QString::fromStdString(text.substr(colon + 1)).toUInt(&ok);
    Listen listen{QHostAddress(host), static_cast<quint16>(port)};
    // The range is tested on the wide value, not on the cast one: 70000 is refused, where the cast
    // alone would give 4464. Host names are refused too, as QHostAddress reads only numeric
    // addresses.
    if (!ok || port > 65535 || listen.address.isNull())
        return std::nullopt;
    return listen;
}

// None has two meanings: with `error` empty no TLS was asked for, otherwise the files could not be
// used. The caller has to look at `error` before it goes on without TLS.
std::optional<QSslConfiguration> Tls(const CliRequest& request, std::string& error) {
    if (request.tlsCert.empty() && request.tlsKey.empty())
        return std::nullopt;
    QFile cert(QString::fromStdString(request.tlsCert)), key(QString::fromStdString(request.tlsKey));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        // The key file is not tried when the certificate fails to open, so an open certificate
        // means that the key is the one to name.
        error = "cannot read " + (cert.isOpen() ? request.tlsKey : request.tlsCert);
        return std::nullopt;
    }
    const auto certificates = QSslCertificate::fromDevice(&cert, QSsl::Pem);
    const QByteArray pem = key.readAll();
    // QSslKey has to be told the algorithm and is null when it does not fit, so RSA is tried first
    // and then EC.
    QSslKey privateKey(pem, QSsl::Rsa);
    if (privateKey.isNull())
        privateKey = QSslKey(pem, QSsl::Ec);
    if (certificates.isEmpty() || privateKey.isNull()) {
        error = certificates.isEmpty() ? request.tlsCert + " holds no PEM certificate"
                                       : request.tlsKey + " holds no PEM private key (RSA or EC)";
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(certificates);
    configuration.setPrivateKey(privateKey);
    return configuration;
}

// `answerHeld` is a second result: it is set while the inbox routes are added, and RunHttp calls
// it when ending.
HttpRouter Routes(MessageStore& store, std::function<void()>& answerHeld) {
    HttpRouter router;
    AddHealthRoutes(router, store);
    AddMessageRoutes(router, store);
    answerHeld = AddInboxRoutes(router, store);
    AddWebhookRoutes(router, store);
    AddSendSmsRoutes(router, store);
    AddPageRoutes(router);
    return router;
}

}  // namespace

int RunHttp(const CliRequest& request, CliOutput& output) {
    const std::string listenText = request.listen.empty() ? kDefaultListen : request.listen;
    const auto listen = ParseListen(listenText);
    // The comma operator drops what Error returns, so the exit code is the one for wrong usage.
    if (!listen)
        return output.Error("bad value for --listen: " + listenText + " (ADDR:PORT)"), kExitUsage;
    if (request.tlsCert.empty() != request.tlsKey.empty())
        return output.Error("--tls-cert and --tls-key go together"), kExitUsage;
    std::string error;
    const auto tls = Tls(request, error);
    if (!error.empty())
        return output.Error(error);
    const auto store = OpenStore(request, output);
    if (!store)
        return kExitModem;
    const auto keys = store->Keys();
    if (!keys)
        return output.Error(store->Error());
    if (keys->empty())
        return output.Error("the store holds no key for the API: make one with telvara http-key add NAME");
    // Only a warning: the server still starts. A loopback address is left out, as its traffic does
    // not leave the machine.
    if (!tls && !listen->address.isLoopback())
        output.Warning("listening on " + listenText +
                       " without TLS: keys and messages cross the network in the clear "
                       "(--tls-cert FILE --tls-key FILE serve HTTPS)");
    std::function<void()> answerHeld;
    const HttpRouter router = Routes(*store, answerHeld);
    StoreLink link(*store, [&output](const std::string& said) { output.Warning(said); },
                   "requests that need it are answered 503 meanwhile");
    HttpFace face(*store, link, router);
    auto* listener = new HttpListener(kMostConnections, tls, &face);
    // Listening comes before the bind, so an address already in use ends the run here.
    if (!listener->listen(listen->address, listen->port))
        return output.Error("cannot listen on " + listenText + ": " +
                            listener->errorString().toStdString());
    face.bind(listener);
    WebhookSender sender(*store, link, [&output](const std::string& note) { output.Warning(note); },
                         std::chrono::milliseconds(250));
    sender.Start();
    // An IPv6 address gets its brackets back, so that its colons are not confused with the one
    // before the port.
    output.out << "listening on " << (tls ? "https://" : "http://")
               << (listen->address.protocol() == QAbstractSocket::IPv6Protocol
                       ? "[" + listen->address.toString().toStdString() + "]"
                       : listen->address.toString().toStdString())
               << ":" << listener->serverPort() << std::endl;
    InterruptWatch interrupt;
    // WaitForMoreEvents sleeps until something happens, so an idle server does not spin.
    while (!interrupt.Interrupted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // No new connection; the requests held are answered with what there is, and the
    // deliveries in flight are waited for.
    listener->close();
    answerHeld();
    sender.Stop();
    const QDeadlineTimer ending(kEndingMilliseconds);
    // True while a connection still has answer bytes that were not handed to the network; leaving
    // then would cut those answers off.
    const auto unsaid = [listener] {
        for (const QTcpSocket* socket : listener->findChildren<QTcpSocket*>())
            if (socket->bytesToWrite() > 0)
                return true;
        return false;
    };
    // Each turn runs events for a limited time and then looks at the deadline again, so a slow
    // peer can hold up the ending for about 12 seconds but not for good.
    while ((sender.InFlight() > 0 || unsaid()) && !ending.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return kExitDone;
}
