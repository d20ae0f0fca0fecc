#pragma once

// For the tests of telvara http: the program in the background on its own port, requests to it
// through Qt's network access, and a webhook receiver that answers as a test tells it. Every
// wait turns the event loop and has an end.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace http_test {

// Turns the event loop until `done` holds or `deadline` passes.
bool Until(const std::function<bool()>& done,
           std::chrono::milliseconds deadline = std::chrono::seconds(20));

struct Reply {
    int status = 0;  // 0: no answer
    QByteArray body;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QJsonObject Json() const;
};

// A request sent now; its reply once it came.
class Pending {
public:
    bool Done() const { return done_; }
    const Reply& Result() const { return reply_; }

private:
    friend class Client;
    bool done_ = false;
    Reply reply_;
};

class Client {
public:
    explicit Client(QUrl base, QByteArray key = {}) : base_(std::move(base)), key_(std::move(key)) {}
    void SetKey(QByteArray key) { key_ = std::move(key); }
    Reply Get(const QString& path) { return Call("GET", path); }
    Reply Post(const QString& path, const QByteArray& body,
               const std::map<QByteArray, QByteArray>& headers = {}) {
        return Call("POST", path, body, headers);
    }
    Reply Delete(const QString& path) { return Call("DELETE", path); }
    Reply Call(const QByteArray& method, const QString& path, const QByteArray& body = {},
               const std::map<QByteArray, QByteArray>& headers = {});
    // Sent, not waited for.
    std::shared_ptr<Pending> Start(const QByteArray& method, const QString& path,
                                   const QByteArray& body = {},
                                   const std::map<QByteArray, QByteArray>& headers = {});

private:
    QUrl base_;
    QByteArray key_;
};

// telvara [--store STORE] http --listen 127.0.0.1:0 in the background; `inChild` runs in the
// child before telvara starts (a signal ignored).
class HttpProcess {
public:
    explicit HttpProcess(const QString& store, const QStringList& extra = {},
                         const std::function<void()>& inChild = {});
    ~HttpProcess();
    bool Listening() const { return port_ > 0; }
    QUrl Base() const { return QUrl("http://127.0.0.1:" + QString::number(port_)); }
    bool Running() const { return process_.state() == QProcess::Running; }
    // The child's pid while it runs, else 0.
    qint64 Pid() const { return Running() ? process_.processId() : 0; }
    // SIGTERM or SIGKILL to the child while it runs; how it ended, and what it said on stderr.
    int Stop(int signal);
    QByteArray Errors();

private:
    QProcess process_;
    int port_ = 0;
    QByteArray errors_;
};

// telvara run to its end; its output.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};
Ran Telvara(const QStringList& args);
// A new key in `store`.
QByteArray NewKey(const QString& store, const QString& name = "tests");

// A webhook receiver on loopback: records each request, and answers each with the next status
// of its script (200 once the script is spent); a status of 0 holds the request unanswered.
class Receiver {
public:
    struct Request {
        std::map<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray path;
        QByteArray body;
    };
    Receiver();
    QString Url(const QString& path = "/hook") const;
    void Script(std::deque<int> statuses) { script_ = std::move(statuses); }
    const std::vector<Request>& Requests() const { return requests_; }

private:
    void Read(QTcpSocket* socket);
    std::deque<int> script_;
    std::vector<Request> requests_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    QTcpServer server_;  // last: its connections go before what they use
};

// The signature a receiver checks: "sha256=" + hex HMAC-SHA256 of "TIMESTAMP.BODY".
QByteArray ExpectedSignature(const QByteArray& secret, const QByteArray& timestamp,
                             const QByteArray& body);

}  // namespace http_test
