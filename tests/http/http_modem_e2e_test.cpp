// telvara http end to end with serve on a simulated modem and a phone on the same network:
// a message posted arrives whole at the phone, is shown sent, and its report and the phone's
// message become signed webhooks.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <csignal>

#include "http_test_support.h"
#include "modem_sim_process.h"
#include "serve_runs.h"

namespace {

using namespace http_test;

// The Polish letters and the emoji are outside the GSM 7-bit alphabet, so the text goes as UCS2,
// where a joined part holds at most 67 UTF-16 units. It counts 166 units, each emoji taking two:
// more than 2 x 67 = 134 and within 3 x 67 = 201, hence three parts. A change of its length can
// break the tests that expect 3.
const std::string kLong =
    "Zażółć gęślą jaźń 👋, a message long enough for three parts of UCS2: one, two, three, "
    "four, five, six, seven, eight, nine, ten, eleven, twelve, thirteen, fourteen. 🙂";

// serve drives the first simulated modem and http runs as a second process; they meet in the
// shared store file. The second modem plays the phone, which the tests work with one-off telvara
// runs.
class HttpWithModems : public ::testing::Test {
protected:
    // The order matters: serve must have set up its modem and the webhook must be registered
    // before a test sends, or an event could pass with no one to be told. When a fatal assertion
    // fails here, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        store = dir.path() + "/store.sqlite";
        net = std::make_unique<ModemSimNetwork>("5551230001", "5551230002", 1, 2);
        ASSERT_TRUE(net->Started()) << net->Error();
        serve = std::make_unique<serve_test::Serve>(QStringList{
            "--store", store, "--port", Port(net->First()), "--timeout", "2", "serve"});
        // AT+CNMI sets how a modem announces new messages; seeing it means serve has got that far
        // in its setup.
        ASSERT_TRUE(net->First().WaitForCommand("AT+CNMI=", std::chrono::seconds(20)));
        key = NewKey(store);
        http = std::make_unique<HttpProcess>(store);
        ASSERT_TRUE(http->Listening()) << http->Errors().toStdString();
        client = std::make_unique<Client>(http->Base(), key);
        const Reply made = client->Post(
            "/v1/webhooks",
            QJsonDocument(QJsonObject{{"url", receiver.Url()},
                                      {"events", QJsonArray{"message.received", "message.sent",
                                                            "message.delivered"}}})
                .toJson());
        ASSERT_EQ(made.status, 201) << made.body.toStdString();
        secret = made.Json()["secret"].toString().toUtf8();
    }
    void TearDown() override {
        // serve is still null when SetUp stopped before starting it.
        if (serve)
            EXPECT_EQ(serve->Stop().status, 0);
    }
    static QString Port(ModemSim& sim) { return QString::fromStdString(sim.LinkPath()); }
    // The events the receiver got of `type`, each checked for its signature.
    std::vector<QJsonObject> Told(const QString& type) {
        // A missing signature header makes at() throw, which fails the test. Since waits call this
        // repeatedly, one bad signature can be reported many times.
        std::vector<QJsonObject> events;
        for (const auto& request : receiver.Requests()) {
            const QJsonObject event = QJsonDocument::fromJson(request.body).object();
            if (event["type"].toString() != type)
                continue;
            EXPECT_EQ(request.headers.at("x-telvara-signature"),
                      ExpectedSignature(secret, request.headers.at("x-telvara-timestamp"),
                                        request.body));
            events.push_back(event);
        }
        return events;
    }

    // Members go in reverse order, so the serve and http objects are destroyed before the modem
    // network and the directory that holds their store.
    QTemporaryDir dir;
    QString store;
    std::unique_ptr<ModemSimNetwork> net;
    std::unique_ptr<serve_test::Serve> serve;
    QByteArray key;
    std::unique_ptr<HttpProcess> http;
    std::unique_ptr<Client> client;
    Receiver receiver;
    QByteArray secret;
};

TEST_F(HttpWithModems, APostedMessageArrivesWholeIsShownSentAndItsReportIsToldAsDelivered) {
    const Reply posted = client->Post(
        "/v1/messages",
        QJsonDocument(QJsonObject{{"to", "5551230002"},
                                  {"text", QString::fromStdString(kLong)},
                                  {"report", true}})
            .toJson());
    ASSERT_EQ(posted.status, 202) << posted.body.toStdString();
    EXPECT_EQ(posted.Json()["parts"].toInt(), 3);
    const QString path = "/v1/messages/" + QString::number(posted.Json()["id"].toInteger());
    ASSERT_TRUE(Until([&] { return client->Get(path).Json()["state"].toString() == "sent"; },
                      std::chrono::seconds(30)));
    const QJsonArray references = client->Get(path).Json()["references"].toArray();
    ASSERT_EQ(references.size(), 3);
    // QJson holds numbers as doubles, so a part still without a reference, shown as null, would
    // fail here.
    for (const auto& reference : references) EXPECT_TRUE(reference.isDouble());

    ASSERT_TRUE(Until([&] { return !Told("message.delivered").empty(); }, std::chrono::seconds(30)));
    const QJsonObject delivered = Told("message.delivered").front()["data"].toObject();
    EXPECT_EQ(delivered["message_id"].toInteger(), posted.Json()["id"].toInteger());
    EXPECT_EQ(delivered["status"].toString(), "delivered");
    // The two events may reach the receiver in either order, so this one gets its own wait though
    // the report has already come.
    ASSERT_TRUE(Until([&] { return !Told("message.sent").empty(); }));
    EXPECT_EQ(Told("message.sent").front()["data"].toObject()["text"].toString().toStdString(),
              kLong);
    const QJsonObject shown = client->Get(path).Json();
    EXPECT_FALSE(shown["reports"].toArray().isEmpty());
    EXPECT_FALSE(shown["queued_at"].toString().isEmpty());
    EXPECT_FALSE(shown["finished_at"].toString().isEmpty());

    // The second modem is not held by serve, so a separate run can open it. One JSON line means
    // the three parts were joined into one message.
    const auto listed = serve_test::JsonLines(
        serve_test::Telvara({"--port", Port(net->Second()), "--timeout", "2", "list", "--json"}).out);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front()["text"].toString().toStdString(), kLong) << "arrived whole";
}

TEST_F(HttpWithModems, AMessageFromAPhoneIsToldWithItsExactTextAndSigned) {
    ASSERT_EQ(serve_test::Telvara({"--port", Port(net->Second()), "--timeout", "2", "send",
                                   "5551230001", QString::fromStdString(kLong)})
                  .status,
              0);
    ASSERT_TRUE(Until([&] { return !Told("message.received").empty(); }, std::chrono::seconds(30)));
    const QJsonObject event = Told("message.received").front();
    EXPECT_EQ(event["data"].toObject()["text"].toString().toStdString(), kLong);
    EXPECT_EQ(event["data"].toObject()["from"].toString(), "5551230002");
    EXPECT_EQ(event["data"].toObject()["parts"].toInt(), 3);
    const Reply inbox = client->Get("/v1/inbox");
    ASSERT_EQ(inbox.Json()["messages"].toArray().size(), 1);
    EXPECT_EQ(inbox.Json()["messages"].toArray()[0].toObject()["id"].toInteger(),
              event["data"].toObject()["id"].toInteger());
    // A client without a key: health is answered without one.
    const Reply health = Client(http->Base()).Get("/v1/health");
    EXPECT_EQ(health.status, 200) << "a gateway beats";
    EXPECT_FALSE(health.body.contains("Zażółć")) << "no message content";
}

// The parameters that monitoring and telephony programs send to SMS gateways, a text in
// ISO-8859-1, and the report told to the dlr-url with its status and number.
TEST_F(HttpWithModems, SendSmsTakesTheUsualParametersAndTellsTheReportToItsUrl) {
    // Encodes ?, &, = and % too, so the URL stays one parameter of the request: %d travels as
    // %25d. telvara fills in %d and %p when it calls, giving for example
    // /dlr?status=8&to=5551230002.
    const QByteArray dlr = QUrl::toPercentEncoding(receiver.Url("/dlr?status=%d&to=%p"));
    Client plain(http->Base());
    const Reply refused = plain.Get("/cgi-bin/sendsms?username=nagios&password=wrong&to=5551230002&text=x");
    EXPECT_EQ(refused.status, 401);
    // FC, DF and F6 are ü, ß and ö in ISO-8859-1 and not valid UTF-8 here, so the text comes out
    // right at the phone only if the charset is honoured. The key goes as the password, and
    // dlr-mask 9 = 8 + 1 asks for the two statuses awaited below.
    const Reply accepted = plain.Get(
        "/cgi-bin/sendsms?username=nagios&password=" + QString::fromLatin1(key) +
        "&to=5551230002&text=Gr%FC%DFe+aus+K%F6ln&charset=ISO-8859-1&dlr-mask=9&dlr-url=" +
        QString::fromLatin1(dlr));
    ASSERT_EQ(accepted.status, 202) << accepted.body.toStdString();
    EXPECT_EQ(accepted.body, "0: Accepted for delivery\n");
    // Compares the whole path with its query; the same receiver also gets the fixture's webhook
    // events under /hook.
    const auto told = [&](const QByteArray& path) {
        for (const auto& request : receiver.Requests())
            if (request.path == path)
                return true;
        return false;
    };
    ASSERT_TRUE(Until([&] { return told("/dlr?status=8&to=5551230002"); }, std::chrono::seconds(30)))
        << "sent";
    ASSERT_TRUE(Until([&] { return told("/dlr?status=1&to=5551230002"); }, std::chrono::seconds(30)))
        << "delivered";
    const auto listed = serve_test::JsonLines(
        serve_test::Telvara({"--port", Port(net->Second()), "--timeout", "2", "list", "--json"}).out);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front()["text"].toString(), "Grüße aus Köln");
    EXPECT_EQ(client->Get("/v1/webhooks").Json()["webhooks"].toArray().size(), 1)
        << "a report URL is not listed among the webhooks";
}

}  // namespace
