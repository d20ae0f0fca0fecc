/*
 * Puts a watcher between the network and Qt's HTTP parser. `incomingConnection` adopts the
 * descriptor, refuses it when full, and otherwise gives the socket a `Connection` before handing
 * it on as pending. `Connection` peeks at the bytes, so Qt can still read them, and checks the
 * head and the body's size; on a fault it answers by itself and drains the socket. Bytes written
 * mark the end of a request and reset its state. The `Connection` is the socket's child and dies
 * with it.
 */
#include "http_listener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTimer>

#include "http_exchange.h"
#include "http_face.h"
#include "request_head.h"

namespace {

constexpr int kIdleMilliseconds = 30'000;

// How long, and how much, a refused client may still send before its connection is closed.
constexpr int kDrainMilliseconds = 2'000;
constexpr qsizetype kMostDrained = 4 * 1024 * 1024;
// ... or once it has sent nothing for this long.
constexpr int kQuietMilliseconds = 200;

// Said straight on the socket, and the connection closed (at once, or by the caller): Qt's
// parser never sees the request.
void Refuse(QTcpSocket* socket, const HttpAnswer& answer, bool close = true) {
    // A status missing here goes out with an empty reason, so a new refusal needs its entry.
    static const QHash<int, QByteArray> kReasons{{400, "Bad Request"},
                                                 {413, "Payload Too Large"},
                                                 {431, "Request Header Fields Too Large"},
                                                 {503, "Service Unavailable"}};
    socket->readAll();
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " " +
                  kReasons.value(answer.status) + "\r\nContent-Type: " + answer.type +
                  "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                  "\r\nConnection: close\r\n\r\n" + answer.body);
    if (close)
        socket->disconnectFromHost();
}

// What the listener knows of one connection: its idle deadline, and the request coming in.
class Connection : public QObject {
public:
    explicit Connection(QTcpSocket* socket) : QObject(socket), socket_(socket) {
        // `Holding` finds this object by name, so both strings must agree.
        setObjectName("telvara-connection");
        idle_.setSingleShot(true);
        idle_.setInterval(kIdleMilliseconds);
        connect(&idle_, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, &Connection::Read);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { NextRequest(); });
        idle_.start();
    }
    void Hold() { idle_.stop(); }

private:
    void NextRequest() {
        head_.clear();
        checked_ = false;
        body_ = 0;
        idle_.start();
    }
    // Told and closed; what the client still sends meanwhile is read and dropped, so that it
    // reads the answer rather than a reset.
    void Refused(const HttpAnswer& answer) {
        // Set before the answer is written, and not cleared by `NextRequest`, which the refusal's
        // own `bytesWritten` calls: what comes after is drained, not checked as a new request.
        refused_ = true;
        Refuse(socket_, answer, false);
        QTimer::singleShot(kDrainMilliseconds, socket_, [socket = socket_] {
            socket->disconnectFromHost();
        });
        // Each read restarts this timer: a client that falls silent after 500 ms is closed at
        // about 700 ms, one that goes on sending at 2 s.
        quiet_.setSingleShot(true);
        connect(&quiet_, &QTimer::timeout, socket_, [socket = socket_] {
            socket->disconnectFromHost();
        });
        quiet_.start(kQuietMilliseconds);
    }
    void Read() {
        idle_.start();
        if (refused_) {
            quiet_.start(kQuietMilliseconds);
            if ((drained_ += socket_->readAll().size()) > kMostDrained)
                socket_->abort();
            return;
        }
        const QByteArray data = socket_->peek(socket_->bytesAvailable());
        if (checked_) {
            // Counts bytes as they arrive, so a body sent without a Content-Length is bounded too.
            if ((body_ += data.size()) > kMostBody)
                Refused(ErrorAnswer(413, "too_large", "the body holds more than 64 KiB"));
            return;
        }
        head_ += data;
        // The whole head so far is checked on each read; status 0 also means it is still
        // incomplete.
        const HeadCheck check = CheckRequestHead(head_, kMostBody);
        if (check.status) {
            const QString code = check.status == 413 ? "too_large" : "bad_request";
            return Refused(ErrorAnswer(check.status, code, check.reason));
        }
        const qsizetype end = head_.indexOf("\r\n\r\n");
        if (end >= 0) {
            checked_ = true;
            // With 500 bytes in and the blank line at 300, 196 are body.
            body_ = head_.size() - end - 4;
            head_.clear();
        }
    }

    QTcpSocket* socket_;
    QTimer idle_;
    QByteArray head_;
    bool checked_ = false;
    qsizetype body_ = 0;
    bool refused_ = false;
    QTimer quiet_;
    qsizetype drained_ = 0;
};

}  // namespace

HttpListener::HttpListener(int most, std::optional<QSslConfiguration> tls, QObject* parent)
    : QTcpServer(parent), most_(most), tls_(std::move(tls)) {}

void HttpListener::Holding(QTcpSocket* socket) {
    if (auto* connection = socket ? socket->findChild<Connection*>("telvara-connection") : nullptr)
        connection->Hold();
}

void HttpListener::incomingConnection(qintptr descriptor) {
    QTcpSocket* socket = nullptr;
    if (tls_) {
        auto* secure = new QSslSocket(this);
        secure->setSslConfiguration(*tls_);
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (open_ >= most_) {
        // Before the TLS handshake no readable 503 can be sent.
        if (tls_)
            socket->abort();
        else
            Refuse(socket, ErrorAnswer(503, "busy", "too many connections at once; try again"));
        return;
    }
    ++open_;
    // Connected only for counted sockets, and tied to destruction: a closing socket keeps its
    // place until it is deleted.
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    // Must come before `addPendingConnection`: slots run in the order they were connected, and the
    // check has to see the bytes before Qt's parser takes them.
    new Connection(socket);
    if (tls_)
        static_cast<QSslSocket*>(socket)->startServerEncryption();
    addPendingConnection(socket);
}
