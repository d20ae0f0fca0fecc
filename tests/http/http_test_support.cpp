/*
 * Runs telvara as child processes, sends HTTP requests to it and plays the webhook receiver it
 * calls back, all from the thread of the test. Until is the hub: while it turns the event loop,
 * replies finish, background children are seen to end and the receiver's sockets are read. An
 * HttpProcess must have learned its port before a Client can be built on its base URL. Requests
 * share one network manager, while each Receiver keeps its own partial input per socket.
 */
#include "http_test_support.h"

#include <csignal>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

namespace http_test {

namespace {

QString TelvaraPath() {
    return QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara";
}

QNetworkAccessManager& Network() {
    static QNetworkAccessManager network;
    return network;
}

}  // namespace

// The condition is asked before the clock, so a zero deadline still checks once. It may itself
// make a request that waits, so the total can run past the deadline.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= deadline.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A body that is no JSON object gives an empty one, so lookups inside a wait yield empty values
// and the wait goes on.
QJsonObject Reply::Json() const {
    return QJsonDocument::fromJson(body).object();
}

std::shared_ptr<Pending> Client::Start(const QByteArray& method, const QString& path,
                                       const QByteArray& body,
                                       const std::map<QByteArray, QByteArray>& headers) {
    QNetworkRequest request(base_.resolved(QUrl(path)));
    if (!key_.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + key_);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Set last, so a caller's header replaces the key or content type set above.
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // Shorter than the 75 s in Call, so a stalled request ends itself before Call stops waiting.
    request.setTransferTimeout(70'000);
    auto pending = std::make_shared<Pending>();
    QNetworkReply* reply = Network().sendCustomRequest(request, method, body);
    // The lambda shares ownership of the Pending, so the result has a place to go even if the
    // caller dropped it. With no response the status attribute is invalid and toInt gives 0.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, pending] {
        pending->reply_.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        pending->reply_.body = reply->readAll();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            pending->reply_.headers[name.toLower()] = value;
        pending->done_ = true;
        reply->deleteLater();
    });
    return pending;
}

Reply Client::Call(const QByteArray& method, const QString& path, const QByteArray& body,
                   const std::map<QByteArray, QByteArray>& headers) {
    const auto pending = Start(method, path, body, headers);
    Until([&] { return pending->Done(); }, std::chrono::seconds(75));
    return pending->Result();
}

HttpProcess::HttpProcess(const QString& store, const QStringList& extra,
                         const std::function<void()>& inChild) {
    if (inChild)
        process_.setChildProcessModifier(inChild);
    process_.start(TelvaraPath(),
                   QStringList{"--store", store, "http", "--listen", "127.0.0.1:0"} + extra);
    QByteArray out;
    Until([&] {
        out += process_.readAllStandardOutput();
        const qsizetype at = out.indexOf("127.0.0.1:");
        if (at >= 0 && out.indexOf('\n', at) > at)
            port_ = out.mid(at + 10, out.indexOf('\n', at) - at - 10).trimmed().toInt();
        // A child that ended early ends the wait with port_ still 0, so Listening is false.
        return port_ > 0 || process_.state() == QProcess::NotRunning;
    });
}

HttpProcess::~HttpProcess() {
    Stop(SIGKILL);
}

int HttpProcess::Stop(int signal) {
    const qint64 pid = process_.processId();
    // only a child that runs: a QProcess that ended gives pid 0
    if (Running() && pid > 0)
        kill(static_cast<pid_t>(pid), signal);
    Until([&] { return !Running(); }, std::chrono::seconds(20));
    errors_ += process_.readAllStandardError();
    // A death by signal gives -1, so 0 after SIGTERM means telvara caught it and exited by itself.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QByteArray HttpProcess::Errors() {
    errors_ += process_.readAllStandardError();
    return errors_;
}

// Blocks without turning the test's event loop, so a Receiver reads nothing until the run ends.
Ran Telvara(const QStringList& args) {
    QProcess process;
    process.start(TelvaraPath(), args);
    process.waitForFinished(20'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray NewKey(const QString& store, const QString& name) {
    return Telvara({"--store", store, "http-key", "add", name}).out.trimmed();
}

Receiver::Receiver() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                // A later socket may get the same address and must not inherit leftover bytes.
                buffers_.erase(socket);
                socket->deleteLater();
            });
        }
    });
}

QString Receiver::Url(const QString& path) const {
    return "http://127.0.0.1:" + QString::number(server_.serverPort()) + path;
}

// Called for each arrival of bytes: an incomplete request stays in the buffer and is parsed anew
// next time. With the header ending at 120 and a content length of 50, 174 bytes are needed.
void Receiver::Read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    qsizetype length = 0;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    request.path = lines.front().split(' ').value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        request.headers[name] = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length")
            length = request.headers[name].toLongLong();
    }
    if (buffer.size() < end + 4 + length)
        return;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    // Recorded before the answer, so a held request counts too, and a test can see it before
    // telvara has noted the result.
    requests_.push_back(request);
    int status = 200;
    if (!script_.empty()) {
        status = script_.front();
        script_.pop_front();
    }
    if (status == 0)
        return;  // held: no answer
    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                  " Told\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

// Signs the body bytes as received; JSON parsed and written again could differ.
QByteArray ExpectedSignature(const QByteArray& secret, const QByteArray& timestamp,
                             const QByteArray& body) {
    return "sha256=" + QMessageAuthenticationCode::hash(timestamp + "." + body, secret,
                                                         QCryptographicHash::Sha256)
                           .toHex();
}

}  // namespace http_test
