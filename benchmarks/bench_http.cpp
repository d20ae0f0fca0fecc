// telvara http over loopback: messages accepted a second and their latency (50th and 99th
// percentile) with 1, 16 and 64 clients at once, on SQLite and on PostgreSQL; webhook
// deliveries a second to a local receiver; the memory of http while 10,000 deliveries wait
// for a receiver that is down.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "message_store.h"
#include "postgres_cluster.h"

namespace {

// Measures telvara http from outside: each benchmark gives a fresh store to a real server process
// and plays the other side itself, as clients that post messages or as the receiver of webhooks.
// Clients, receiver and waiting share one thread, so their counters need no locks, but sockets
// move only while Until turns the event loop. The store, its key and any events are written before
// the Http object starts the server. Throughput is timed by hand, so preparing the store stays out
// of it.
constexpr int kRequests = 1000;

QString Telvara() {
    return QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara";
}

// Turns the event loop until the condition holds or the time is up. A plain sleep here would stall
// the sockets and the signals that the condition depends on.
bool Until(const std::function<bool()>& done, int seconds = 120) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Asked once more, so that a condition met in the last pass counts even when the time has just
    // run out.
    return done();
}

// Built at the first call and kept until the program exits, so runs on SQLite alone never start a
// PostgreSQL, and the PostgreSQL cases share one.
PostgresCluster& Cluster() {
    static PostgresCluster cluster;
    return cluster;
}

// A store of its own, with a key; its URL.
QString NewStore(bool postgres, QTemporaryDir& dir, QByteArray& key) {
    // Gives each PostgreSQL run a database name of its own (bench_http_1, bench_http_2), so no run
    // meets the rows of an earlier one. A SQLite store lies in the caller's folder, which must
    // outlive whatever has the store open.
    static int count = 0;
    const QString url = postgres ? QString::fromStdString(Cluster().NewDatabase(
                                       "bench_http_" + std::to_string(++count)))
                                 : dir.path() + "/store.sqlite";
    QProcess add;
    add.start(Telvara(), {"--store", url, "http-key", "add", "bench"});
    add.waitForFinished(20000);
    // The key is what the program prints. It goes straight into a request header, where a line
    // break left at its end would end the header early.
    key = add.readAllStandardOutput().trimmed();
    return url;
}

// telvara http on a port of its own; ended with SIGTERM.
class Http {
public:
    // Returns once the port is known. Port 0 lets the system choose a free one, which is then read
    // back from the program's output.
    explicit Http(const QString& store) {
        process_.start(Telvara(), {"--store", store, "http", "--listen", "127.0.0.1:0"});
        QByteArray out;
        Until([&] {
            out += process_.readAllStandardOutput();
            const qsizetype at = out.indexOf("127.0.0.1:");
            if (at >= 0 && out.indexOf('\n', at) > 0)
                port_ = out.mid(at + 10, out.indexOf('\n', at) - at - 10).trimmed().toInt();
            // A program that ends early stops the wait as well and leaves the port at 0.
            return port_ > 0 || process_.state() == QProcess::NotRunning;
        }, 20);
    }
    // Waits for the end after the signal. Callers declare the store's folder before this object,
    // so the program is given time to finish before its files are removed.
    ~Http() {
        if (process_.state() == QProcess::Running && process_.processId() > 0)
            kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        process_.waitForFinished(20000);
    }
    int Port() const { return port_; }
    qint64 Pid() const { return process_.processId(); }

private:
    QProcess process_;
    int port_ = 0;
};

// A client on one kept-alive connection, sending the next request as each answer comes.
class Client {
public:
    // The latencies and the count of requests left belong to the caller and are shared by all
    // clients, so both must outlive them. Sending starts when the connection is up, which keeps
    // connecting out of the latencies.
    Client(int port, QByteArray request, std::vector<double>& latencies, int& left)
        : request_(std::move(request)), latencies_(latencies), left_(left) {
        QObject::connect(&socket_, &QTcpSocket::connected, [this] { Next(); });
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { Read(); });
        socket_.connectToHost("127.0.0.1", static_cast<quint16>(port));
    }
    int Failed() const { return failed_; }

private:
    void Next() {
        if (left_ <= 0)
            return;
        // Taken before sending, so the clients together send exactly the requests asked for,
        // however unevenly the faster ones share them out.
        --left_;
        clock_.start();
        socket_.write(request_);
    }
    void Read() {
        buffer_ += socket_.readAll();
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Header names may come in any case. Lowering the case keeps every position, so the place
        // found also holds in the buffer itself; 15 is the length of the name with its colon.
        const qsizetype at = buffer_.toLower().indexOf("content-length:");
        const qsizetype length = buffer_.mid(at + 15, buffer_.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        // The answer is whole only when the headers, the four bytes of the blank line and the body
        // are all there; until then the next readyRead continues with the same buffer.
        if (buffer_.size() < end + 4 + length)
            return;
        // Anything but 202 is a failure, yet it still records a latency below, so the wait for all
        // answers ends and the refusal can be reported.
        failed_ += buffer_.startsWith("HTTP/1.1 202") ? 0 : 1;
        buffer_.remove(0, end + 4 + length);
        // Must come before Next, which restarts the clock for the following request.
        latencies_.push_back(clock_.nsecsElapsed() / 1e6);
        Next();
    }

    QTcpSocket socket_;
    QByteArray request_;
    std::vector<double>& latencies_;
    int& left_;
    QElapsedTimer clock_;
    QByteArray buffer_;
    int failed_ = 0;
};

// Sorts its own copy and picks by position: of 1000 values, 0.50 takes index 500 and 0.99 index
// 990. The bound keeps 1.0 inside the list.
double Percentile(std::vector<double> values, double at) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(at * values.size()))];
}

// POST /v1/messages: kRequests in all, from `clients` at once.
void BM_HttpAccepted(benchmark::State& state) {
    const bool postgres = state.range(0) != 0;
    const int clients = static_cast<int>(state.range(1));
    if (postgres && !Cluster().Started())
        return state.SkipWithError(Cluster().Error().c_str());
    // Outside the loop because the percentiles are worked out after it; cleared in each run, so
    // they describe the last one.
    std::vector<double> latencies;
    for (auto _ : state) {
        QTemporaryDir dir;
        QByteArray key;
        // NewStore also fills in the key, so the request can be built only after this.
        Http http(NewStore(postgres, dir, key));
        if (!http.Port())
            return state.SkipWithError("http did not start");
        const QByteArray body = R"({"to": "+4712345678", "text": "Your code is 123456"})";
        const QByteArray request = "POST /v1/messages HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Authorization: Bearer " + key +
                                   "\r\nContent-Type: application/json\r\nContent-Length: " +
                                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        int left = kRequests;
        latencies.clear();
        QElapsedTimer clock;
        // Started before the clients connect: the total time includes their connecting, the single
        // latencies do not.
        clock.start();
        // Declared after the server, so the clients and their sockets are gone before it is told
        // to end.
        std::vector<std::unique_ptr<Client>> running;
        for (int i = 0; i < clients; ++i)
            running.push_back(std::make_unique<Client>(http.Port(), request, latencies, left));
        if (!Until([&] { return latencies.size() >= std::size_t(kRequests); }))
            return state.SkipWithError("not every request was answered");
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        for (const auto& client : running)
            if (client->Failed())
                return state.SkipWithError("a request was refused");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
}
BENCHMARK(BM_HttpAccepted)
    ->ArgsProduct({{0, 1}, {1, 16, 64}})
    ->ArgNames({"postgres", "clients"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Events in the store, written in one transaction, and a webhook to `url` for them.
bool Events(const QString& store, int count, const QString& url) {
    // Writes to the SQLite file directly, so the store must be a plain path. It creates no tables:
    // NewStore has run telvara on the store first. After a failed step the later ones are skipped,
    // and without the COMMIT nothing is kept.
    bool ok = false;
    {
        // The inner block ends the query and the database object before removeDatabase, which
        // needs the connection to be out of use.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "bench");
        database.setDatabaseName(store);
        ok = database.open();
        QSqlQuery query(database);
        ok = ok && query.exec("BEGIN") &&
             query.exec("INSERT INTO webhooks (url, events, secret, after_event, created_at) "
                        "VALUES ('" + url + "', 'message.received', 'secret', 0, "
                        "'2026-01-01T00:00:00.000Z')");
        query.prepare("INSERT INTO events (type, created_at, data) VALUES "
                      "('message.received', '2026-01-01T00:00:00.000Z', ?)");
        for (int i = 0; ok && i < count; ++i) {
            // Both places take the same number: 7 gives id 7 and the text "Message 7".
            query.addBindValue(QString(R"({"id":%1,"from":"+4712345678","text":"Message %1"})").arg(i));
            ok = query.exec();
        }
        ok = ok && query.exec("COMMIT");
        database.close();
    }
    QSqlDatabase::removeDatabase("bench");
    return ok;
}

// A receiver that answers 200 to every request, on connections kept or not.
class Receiver {
public:
    Receiver() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so all are taken.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray& buffer = buffers_[socket];
                    buffer += socket->readAll();
                    // One read can hold several requests or only part of one. Each whole request
                    // is cut off and answered; the rest stays in this socket's buffer for the next
                    // read.
                    for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
                        const qsizetype at = buffer.toLower().indexOf("content-length:");
                        const qsizetype length =
                            buffer.mid(at + 15, buffer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                        if (buffer.size() < end + 4 + length)
                            return;
                        buffer.remove(0, end + 4 + length);
                        ++received;
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    buffers_.erase(socket);
                    // Deleted later, since the socket is still sending the signal that runs this.
                    socket->deleteLater();
                });
            }
        });
    }
    QString Url() const { return "http://127.0.0.1:" + QString::number(server_.serverPort()) + "/hook"; }
    int received = 0;

private:
    std::map<QTcpSocket*, QByteArray> buffers_;
    QTcpServer server_;  // last: its connections go before what they use
};

void BM_HttpWebhookDeliveries(benchmark::State& state) {
    constexpr int kEvents = 1000;
    for (auto _ : state) {
        QTemporaryDir dir;
        QByteArray key;
        const QString store = NewStore(false, dir, key);
        Receiver receiver;
        if (!Events(store, kEvents, receiver.Url()))
            return state.SkipWithError("no events");
        // The events already wait in the store, so the time runs from the start of the program,
        // its start-up included, to the last delivery.
        QElapsedTimer clock;
        clock.start();
        Http http(store);
        if (!Until([&] { return receiver.received >= kEvents; }))
            return state.SkipWithError("not every event was delivered");
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_HttpWebhookDeliveries)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Takes the number from a line such as "VmRSS:   12345 kB", here 12345; 0 if the process has no
// readable status.
long ResidentKiB(qint64 pid) {
    QFile status("/proc/" + QString::number(pid) + "/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// 10,000 deliveries pending, each tried and failing against a port that nobody listens on.
void BM_HttpMemoryWithWaitingDeliveries(benchmark::State& state) {
    constexpr int kEvents = 10000;
    long before = 0, after = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        QByteArray key;
        const QString store = NewStore(false, dir, key);
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QString url = "http://127.0.0.1:" + QString::number(closed.serverPort()) + "/down";
        // Listening and closing again yields a port that was free a moment ago, so connections to
        // it are refused at once instead of running into a timeout.
        closed.close();
        if (!Events(store, kEvents, url))
            return state.SkipWithError("no events");
        Http http(store);
        before = ResidentKiB(http.Pid());
        std::string error;
        // A second handle on the same store, used to watch the count of pending deliveries while
        // the server works.
        auto opened = MessageStore::Open(*ParseStoreUrl(store.toStdString(), error), error);
        if (!opened || !Until([&] {
                const auto counts = opened->Counts();
                return counts && counts->deliveriesPending >= kEvents;
            }))
            return state.SkipWithError("the deliveries were not made");
        // a few rounds of tries meanwhile
        QElapsedTimer settle;
        settle.start();
        // The condition is only the clock, so this is a pause of three seconds, within the limit
        // of five, that keeps the event loop turning.
        Until([&] { return settle.elapsed() > 3000; }, 5);
        after = ResidentKiB(http.Pid());
    }
    state.counters["rss_start_kib"] = static_cast<double>(before);
    state.counters["rss_waiting_kib"] = static_cast<double>(after);
}
BENCHMARK(BM_HttpMemoryWithWaitingDeliveries)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
