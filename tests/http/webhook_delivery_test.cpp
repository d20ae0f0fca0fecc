// Webhook deliveries of telvara http to a receiver in the test: signed, tried again after a
// growing pause while the receiver is down, once for an answer that refuses, again after a
// kill -9 with the same id, and shared by two http processes on one PostgreSQL; the database
// restarted under a running http.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>
#include <set>

#include "http_test_support.h"
#include "message_store.h"
#include "postgres_cluster.h"

namespace {

using namespace http_test;

// The test itself plays the gateway: it writes received messages into the store through its own
// MessageStore, and the http process finds them there and delivers them. The store outlives an
// http process, which lets a test kill one or run two.
class Webhooks : public ::testing::Test {
protected:
    void SetUp() override { Prepare(dir.path() + "/store.sqlite"); }
    // Apart from SetUp so that a test can move to a PostgreSQL database; a second call replaces
    // the store, its handle and the key, as a key is made in one store.
    void Prepare(const QString& url) {
        store = url;
        std::string error;
        const auto location = ParseStoreUrl(store.toStdString(), error);
        ASSERT_TRUE(location) << error;
        opened = MessageStore::Open(*location, error);
        ASSERT_TRUE(opened) << error;
        key = NewKey(store);
        ASSERT_FALSE(key.isEmpty());
    }
    // A webhook of `events` to the receiver; its id and secret.
    void Register(HttpProcess& http, const QStringList& events = {"message.received"}) {
        Client client(http.Base(), key);
        const Reply made = client.Post(
            "/v1/webhooks", QJsonDocument(QJsonObject{{"url", receiver.Url()},
                                                      {"events", QJsonArray::fromStringList(events)}})
                                .toJson());
        ASSERT_EQ(made.status, 201) << made.body.toStdString();
        // Kept for Delivery and Signed: a second call would make them follow the newer webhook.
        webhook = made.Json()["id"].toInteger();
        secret = made.Json()["secret"].toString().toUtf8();
        ASSERT_FALSE(secret.isEmpty());
    }
    // Only the text varies between calls, and the store must take each message as new.
    void Receive(const std::string& text) {
        long long id = 0;
        bool handed = false;
        ASSERT_EQ(opened->KeepReceived({"gw:/dev/ttyUSB0", "+15551230002", "2026-12-24T10:00:00+01:00",
                                        text, 1, "1", ""},
                                       id, handed),
                  Keeping::New)
            << opened->Error();
    }
    QJsonObject Delivery(HttpProcess& http) {
        const Reply listed =
            Client(http.Base(), key).Get("/v1/webhooks/" + QString::number(webhook) + "/deliveries");
        // at(0) of an empty array gives an undefined value and so an empty object; waits then see
        // an empty state and go on. It looks at one delivery, so it suits tests with a single
        // message.
        return listed.Json()["deliveries"].toArray().at(0).toObject();
    }
    bool Signed(const Receiver::Request& request) const {
        return request.headers.at("x-telvara-signature") ==
               ExpectedSignature(secret, request.headers.at("x-telvara-timestamp"), request.body);
    }

    QTemporaryDir dir;
    QString store;
    std::unique_ptr<MessageStore> opened;
    QByteArray key;
    Receiver receiver;
    long long webhook = 0;
    QByteArray secret;
};

// Quotes, a line break and letters beyond ASCII make a slip in escaping or encoding show up in the
// compared text.
const std::string kText = "Grüße 👋 from the phone, \"quoted\"\nand on two lines";

TEST_F(Webhooks, AReceiverDownForThreeTriesGetsTheFourthWithTheSameIdAndBody) {
    HttpProcess http(store);
    ASSERT_TRUE(http.Listening()) << http.Errors().toStdString();
    Register(http);
    // After these three the script is spent and the fourth try gets 200.
    receiver.Script({503, 503, 503});
    Receive(kText);
    // each pause twice the one before: 10 s, 20 s, 40 s; the test makes each due at once
    for (int tried = 1; tried <= 3; ++tried) {
        ASSERT_TRUE(Until([&] { return receiver.Requests().size() == std::size_t(tried); }));
        // The receiver records a request before it answers, so its arrival does not mean that http
        // has stored the result. Changing next_try_at before that could be undone when http writes
        // the new pause.
        ASSERT_TRUE(Until([&] { return Delivery(http)["last_status"].toInt() == 503 &&
                                       Delivery(http)["tries"].toInt() == tried; }));
        const QJsonObject delivery = Delivery(http);
        EXPECT_EQ(delivery["state"].toString(), "pending");
        const qint64 pause = QDateTime::currentDateTimeUtc().secsTo(
            QDateTime::fromString(delivery["next_try_at"].toString(), Qt::ISODateWithMs));
        // The pauses are 10 << 0 = 10, 10 << 1 = 20 and 10 << 2 = 40 seconds; the 3 s allow for
        // the time since the try.
        EXPECT_NEAR(pause, 10 << (tried - 1), 3) << "after try " << tried;
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "due");
        database.setDatabaseName(store);
        ASSERT_TRUE(database.open());
        ASSERT_TRUE(QSqlQuery(database).exec("UPDATE deliveries SET next_try_at = '2000-01-01'"));
        database.close();
        // Qt wants no handle left on a connection when it is removed, and the name "due" is used
        // again in the next round.
        database = {};
        QSqlDatabase::removeDatabase("due");
    }
    ASSERT_TRUE(Until([&] { return Delivery(http)["state"].toString() == "delivered"; }));
    ASSERT_EQ(receiver.Requests().size(), 4u);
    const auto& first = receiver.Requests().front();
    for (const auto& request : receiver.Requests()) {
        EXPECT_EQ(request.headers.at("x-telvara-event-id"), first.headers.at("x-telvara-event-id"));
        EXPECT_EQ(request.body, first.body);
        EXPECT_TRUE(Signed(request));
    }
    const QJsonObject event = QJsonDocument::fromJson(first.body).object();
    EXPECT_EQ(event["type"].toString(), "message.received");
    // The id in the signed body matches the one in the header, so a receiver can recognise a
    // repeat by either.
    EXPECT_EQ(QByteArray::number(event["id"].toInteger()), first.headers.at("x-telvara-event-id"));
    EXPECT_EQ(event["data"].toObject()["text"].toString().toStdString(), kText);
    EXPECT_EQ(http.Stop(SIGTERM), 0) << "SIGTERM ends it cleanly";
}

TEST_F(Webhooks, AReceiverThatRefusesGetsOneTry) {
    HttpProcess http(store);
    ASSERT_TRUE(http.Listening()) << http.Errors().toStdString();
    Register(http);
    // A 400 ends the delivery as failed, where a 503 leaves it pending. A second try would get the
    // default 200 and show in the counts below.
    receiver.Script({400});
    Receive(kText);
    ASSERT_TRUE(Until([&] { return Delivery(http)["state"].toString() == "failed"; }));
    EXPECT_EQ(Delivery(http)["tries"].toInt(), 1);
    EXPECT_EQ(Delivery(http)["last_status"].toInt(), 400);
    EXPECT_EQ(receiver.Requests().size(), 1u);
}

TEST_F(Webhooks, ADeliveryInFlightWhenHttpIsKilledGoesAgainWithTheSameId) {
    auto http = std::make_unique<HttpProcess>(store);
    ASSERT_TRUE(http->Listening()) << http->Errors().toStdString();
    Register(*http);
    receiver.Script({0});  // the first try is held unanswered
    Receive(kText);
    ASSERT_TRUE(Until([&] { return receiver.Requests().size() == 1u; }));
    // SIGKILL leaves http no chance to record the try, so what the next process knows comes from
    // the store.
    http->Stop(SIGKILL);
    // The new process may get another port, but the webhook and the key are in the store, so
    // nothing is registered again.
    http = std::make_unique<HttpProcess>(store);
    ASSERT_TRUE(http->Listening()) << http->Errors().toStdString();
    ASSERT_TRUE(Until([&] { return receiver.Requests().size() == 2u; }));
    EXPECT_EQ(receiver.Requests()[1].headers.at("x-telvara-event-id"),
              receiver.Requests()[0].headers.at("x-telvara-event-id"));
    EXPECT_EQ(receiver.Requests()[1].body, receiver.Requests()[0].body);
    ASSERT_TRUE(Until([&] { return Delivery(*http)["state"].toString() == "delivered"; }));
}

TEST_F(Webhooks, TwoHttpProcessesOnOnePostgresShareTheDeliveriesAndNoneGoesTwice) {
    // Declared before the processes, so it is destroyed after them.
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Started()) << cluster.Error();
    opened.reset();
    Prepare(QString::fromStdString(cluster.NewDatabase("shared")));
    HttpProcess first(store);
    ASSERT_TRUE(first.Listening()) << first.Errors().toStdString();
    Register(first);
    HttpProcess second(store);
    ASSERT_TRUE(second.Listening()) << second.Errors().toStdString();
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) Receive("message " + std::to_string(i));
    // At least kCount rather than exactly, so a duplicate fails the exact check below instead of
    // timing out here.
    ASSERT_TRUE(Until([&] { return receiver.Requests().size() >= std::size_t(kCount); },
                      std::chrono::seconds(60)))
        << receiver.Requests().size();
    // Waits until nothing is pending, so that a repeat still on its way is not missed by the
    // counts.
    ASSERT_TRUE(Until([&] {
        const auto counts = opened->Counts();
        return counts && counts->deliveriesPending == 0;
    }));
    std::set<QByteArray> ids;
    for (const auto& request : receiver.Requests()) ids.insert(request.headers.at("x-telvara-event-id"));
    // 200 distinct ids mean none was lost; 200 requests mean none came twice. One repeat would
    // give 200 ids and 201 requests.
    EXPECT_EQ(ids.size(), std::size_t(kCount));
    EXPECT_EQ(receiver.Requests().size(), std::size_t(kCount)) << "none delivered twice";
}

// The database restarted under a running http: while it is away each route that needs it is
// answered 503 with a clear error, health too, and the page's files still load; once it is back
// everything works again without a restart (a message queued, a webhook given what came). The
// loss and the return are said once each.
TEST_F(Webhooks, ADatabaseRestartedUnderHttpIsAnswered503UntilItIsBack) {
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Started()) << cluster.Error();
    opened.reset();
    Prepare(QString::fromStdString(cluster.Uri()));
    HttpProcess http(store);
    ASSERT_TRUE(http.Listening()) << http.Errors().toStdString();
    Register(http);
    Client client(http.Base(), key);
    const QByteArray message = R"({"to": "+15551230002", "text": "while the database restarts"})";
    ASSERT_EQ(client.Post("/v1/messages", message).status, 202);

    // Closes the test's own connection before the server stops; it is opened anew once the
    // database is back.
    opened.reset();
    ASSERT_TRUE(cluster.Stop()) << cluster.Error();
    ASSERT_TRUE(Until([&] {
        const Reply health = Client(http.Base()).Get("/v1/health");
        return health.status == 503 && health.Json()["status"].toString() == "store lost";
    }));
    const Reply refused = client.Post("/v1/messages", message);
    EXPECT_EQ(refused.status, 503);
    const QJsonObject error = refused.Json()["error"].toObject();
    EXPECT_EQ(error["code"].toString(), "store_lost");
    EXPECT_TRUE(error["message"].toString().contains("lost the store"))
        << refused.body.toStdString();
    EXPECT_EQ(Client(http.Base()).Get("/").status, 200) << "the page needs no store";

    ASSERT_TRUE(cluster.Start()) << cluster.Error();
    // Refused posts must leave nothing behind and the wait ends at the first 202, so the list
    // below holds two messages: the one from before the stop and this one.
    ASSERT_TRUE(Until([&] { return client.Post("/v1/messages", message).status == 202; },
                      std::chrono::seconds(40)));
    EXPECT_EQ(client.Get("/v1/messages").Json()["messages"].toArray().size(), 2);
    std::string why;
    opened = MessageStore::Open(*ParseStoreUrl(store.toStdString(), why), why);
    ASSERT_TRUE(opened) << why;
    Receive(kText);
    // Only message.received is registered, so the posted messages bring no events and the one
    // request is for the received text.
    ASSERT_TRUE(Until([&] { return receiver.Requests().size() == 1; }));
    EXPECT_TRUE(Signed(receiver.Requests()[0]));
    ASSERT_TRUE(http.Running()) << "http lives on without its database";
    EXPECT_EQ(http.Stop(SIGTERM), 0);
    // Read after the stop, so stderr is complete. Several requests met the loss, yet each notice
    // must stand there once.
    const QByteArray said = http.Errors();
    EXPECT_EQ(said.count("lost the store"), 1) << said.toStdString();
    EXPECT_EQ(said.count("is back"), 1) << said.toStdString();
    EXPECT_EQ(said.count("not open"), 0) << said.toStdString();
}

}  // namespace
