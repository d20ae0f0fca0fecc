#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

class QHttpServerRequest;
class QHttpServerResponder;

// What the HTTP face answers: a status, a body and its headers.
struct HttpAnswer {
    int status = 200;
    QByteArray type = "application/json";
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

HttpAnswer JsonAnswer(int status, const QJsonObject& object);
// {"error": {"code": code, "message": message}}
HttpAnswer ErrorAnswer(int status, const QString& code, const QString& message);

// Writes the answer whole, with its length.
void WriteAnswer(QHttpServerResponder& responder, const HttpAnswer& answer);

// One request and its answer, given at once or later (a request held until something comes).
// The request itself is read only while its handler runs; the answer may come after, and goes
// nowhere when the client has gone meanwhile.
class HttpExchange {
public:
    HttpExchange(const QHttpServerRequest& request, QHttpServerResponder&& responder,
                 QStringList params, std::string client);
    ~HttpExchange();

    const QHttpServerRequest& Request() const { return request_; }
    // The path's parts that the route left open ({id}), in order.
    const QStringList& Params() const { return params_; }
    // The name of the key the request came with; empty on an open route.
    const std::string& Client() const { return client_; }

    QTcpSocket* Socket() const { return socket_; }
    void Answer(const HttpAnswer& answer);
    bool Answered() const { return !responder_; }
    // The status answered here; 0 while none was (or the answer was held for later).
    int Status() const { return status_; }
    // The answer to come later: a handle that outlives this exchange.
    class Later;
    std::shared_ptr<Later> Hold();

private:
    const QHttpServerRequest& request_;
    std::shared_ptr<QHttpServerResponder> responder_;
    QPointer<QTcpSocket> socket_;
    QStringList params_;
    std::string client_;
    int status_ = 0;
};

class HttpExchange::Later {
public:
    Later(std::shared_ptr<QHttpServerResponder> responder, QPointer<QTcpSocket> socket)
        : responder_(std::move(responder)), socket_(std::move(socket)) {}
    // False once the client has gone.
    bool Open() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
    void Answer(const HttpAnswer& answer);

private:
    std::shared_ptr<QHttpServerResponder> responder_;
    QPointer<QTcpSocket> socket_;
};
