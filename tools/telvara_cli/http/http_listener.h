#pragma once

#include <optional>

#include <QSslConfiguration>
#include <QTcpServer>

// Where the HTTP face takes its connections: at most `most` at once (the rest are told 503 and
// closed), each dropped after 30 s in which its client sent nothing while an answer was not
// being waited for, and each request's head looked at before it is read: a request line or a
// header that does not parse is told 400, a body announced over 64 KiB 413, and the
// connection closed. With `tls`, HTTPS.
class HttpListener : public QTcpServer {
public:
    HttpListener(int most, std::optional<QSslConfiguration> tls, QObject* parent = nullptr);

    // A request of `socket` is held for an answer to come: no idle deadline meanwhile.
    static void Holding(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void Watch(QTcpSocket* socket);

    int most_;
    int open_ = 0;
    std::optional<QSslConfiguration> tls_;
};
