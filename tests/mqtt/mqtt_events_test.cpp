// telvara mqtt beside telvara serve, with simulated modems and a real broker: the events of
// messages published whole, once, in order and with their ids, through a broker that restarts
// and a bridge killed before the broker acknowledged; requests to send taken once; bridges on
// one PostgreSQL taking turns, and a bridge whose PostgreSQL restarted under it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "broker_watcher.h"
#include "modem_sim_process.h"
#include "mosquitto_broker.h"
#include "postgres_cluster.h"
#include "serve_runs.h"
#include "test_folder.h"

namespace {

using namespace serve_test;

const std::string kGatewayNumber = "5551240001";
const std::string kPhoneNumber = "5551240002";
const std::string kLong =
    "Zażółć gęślą jaźń 🙂, a message long enough for three parts of UCS2: one, two, three, "
    "four, five, six, seven, eight, nine, ten, eleven, twelve, thirteen, fourteen. 🔥";

QJsonObject Json(const std::string& payload) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

class MqttEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Made());
        store = QString::fromStdString(folder.File("store.sqlite"));
        net = std::make_unique<ModemSimNetwork>(kGatewayNumber, kPhoneNumber, 1, 2);
        ASSERT_TRUE(net->Started()) << net->Error();
        ASSERT_TRUE(broker.Started()) << broker.Error();
    }
    QString Port(ModemSim& sim) const { return QString::fromStdString(sim.LinkPath()); }
    std::unique_ptr<Serve> StartServe() {
        auto serve = std::make_unique<Serve>(QStringList{"--store", store, "--port",
                                                         Port(net->First()), "--timeout", "2",
                                                         "serve"});
        EXPECT_TRUE(WaitFor([&] { return net->First().WaitForCommand("AT+CNMI=", {}); }));
        return serve;
    }
    // Once it said it is online, and so publishes what the store holds from now on.
    std::unique_ptr<Serve> StartBridge(const QStringList& options = {}) {
        if (!status)
            status = std::make_unique<BrokerWatcher>(broker.Port(), "telvara/status");
        EXPECT_TRUE(status->Subscribed());
        const auto online = [&] {
            std::size_t count = 0;
            for (const auto& message : status->On("telvara/status"))
                count += message.payload == "online" ? 1 : 0;
            return count;
        };
        const std::size_t before = online();
        auto bridge = std::make_unique<Serve>(
            QStringList{"--store", store, "mqtt", "--broker", QString::fromStdString(broker.Url())} +
            options);
        EXPECT_TRUE(WaitFor([&] { return online() > before; }));
        return bridge;
    }
    bool PhoneSends(const std::string& text) {
        return Telvara({"--port", Port(net->Second()), "--timeout", "5", "send",
                        QString::fromStdString(kGatewayNumber), QString::fromStdString(text)})
                   .status == 0;
    }
    std::size_t Received() const {
        return JsonLines(Telvara({"--store", store, "inbox", "--json"}).out).size();
    }
    // The events of one type that came, in the order they came.
    static std::vector<QJsonObject> Events(const BrokerWatcher& watcher, const std::string& type) {
        std::vector<QJsonObject> events;
        for (const auto& message : watcher.Messages())
            if (message.topic.ends_with("/" + type))
                events.push_back(Json(message.payload));
        return events;
    }
    static bool WaitForEvents(const BrokerWatcher& watcher, const std::string& type, std::size_t n) {
        return WaitFor([&] { return Events(watcher, type).size() >= n; }, std::chrono::seconds(30));
    }
    std::vector<std::string> PhoneTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : JsonLines(
                 Telvara({"--port", Port(net->Second()), "--timeout", "2", "list", "--json"}).out))
            texts.push_back(message["text"].toString().toStdString());
        return texts;
    }

    TestFolder folder;
    QString store;
    std::unique_ptr<ModemSimNetwork> net;
    MosquittoBroker broker;
    std::unique_ptr<BrokerWatcher> status;
};

TEST_F(MqttEventsTest, AMessageFromAPhoneIsPublishedOnceWholeAndExact) {
    auto serve = StartServe();
    BrokerWatcher watcher(broker.Port(), "telvara/#");
    ASSERT_TRUE(watcher.Subscribed());
    auto bridge = StartBridge();
    ASSERT_TRUE(watcher.WaitFor("telvara/status", 1));
    ASSERT_TRUE(PhoneSends(kLong));
    ASSERT_TRUE(WaitForEvents(watcher, "message.received", 1));
    // a second message: once it is there, a repeat of the first would be too
    ASSERT_TRUE(PhoneSends("second"));
    ASSERT_TRUE(WaitForEvents(watcher, "message.received", 2));
    const auto events = Events(watcher, "message.received");
    ASSERT_EQ(events.size(), 2u);
    const QJsonObject data = events[0]["data"].toObject();
    EXPECT_EQ(data["text"].toString().toStdString(), kLong);
    EXPECT_EQ(data["parts"].toInt(), 3);
    EXPECT_EQ(events[0]["type"].toString(), "message.received");
    EXPECT_FALSE(events[0]["created_at"].toString().isEmpty());
    EXPECT_LT(events[0]["id"].toInteger(), events[1]["id"].toInteger());
    for (const auto& message : watcher.Messages())
        if (message.topic.ends_with("/message.received"))
            EXPECT_TRUE(message.topic.starts_with("telvara/") && !message.retained)
                << message.topic;
}

TEST_F(MqttEventsTest, ASendRequestIsSentOnceForItsIdAndItsOutcomeIsTold) {
    auto serve = StartServe();
    BrokerWatcher watcher(broker.Port(), "telvara/#");
    ASSERT_TRUE(watcher.Subscribed());
    auto bridge = StartBridge();
    ASSERT_TRUE(watcher.WaitFor("telvara/status", 1));
    const std::string request =
        R"({"to":")" + kPhoneNumber + R"(","text":"the gate opened 🔔","id":"alert-7"})";
    ASSERT_TRUE(watcher.Publish("telvara/send", request));
    ASSERT_TRUE(watcher.Publish("telvara/send", request));
    ASSERT_TRUE(watcher.Publish("telvara/send", R"({"to":"12ab","text":"x","id":"bad-1"})"));
    ASSERT_TRUE(watcher.Publish("telvara/send", "not json"));
    ASSERT_TRUE(watcher.WaitFor("telvara/send/result", 5, std::chrono::seconds(30)));
    // The answers to the four requests come in their order; the outcome of the one queued may
    // come before the later answers when the modem is quick.
    std::vector<QJsonObject> results, outcomes;
    for (const auto& message : watcher.On("telvara/send/result")) {
        const QJsonObject result = Json(message.payload);
        const QString state = result["state"].toString();
        (state == "queued" || state == "rejected" ? results : outcomes).push_back(result);
    }
    ASSERT_EQ(results.size(), 4u);
    ASSERT_EQ(outcomes.size(), 1u);
    const QJsonObject first = results[0];
    EXPECT_EQ(first["id"].toString(), "alert-7");
    EXPECT_EQ(first["state"].toString(), "queued");
    EXPECT_EQ(results[1], first);  // the repeat answered as the first, nothing queued again
    EXPECT_EQ(results[2]["state"].toString(), "rejected");
    EXPECT_EQ(results[2]["id"].toString(), "bad-1");
    EXPECT_FALSE(results[2]["error"].toString().isEmpty());
    EXPECT_EQ(results[3]["state"].toString(), "rejected");
    EXPECT_TRUE(results[3]["id"].isNull());
    const QJsonObject outcome = outcomes[0];
    EXPECT_EQ(outcome["id"].toString(), "alert-7");
    EXPECT_EQ(outcome["outbox_id"], first["outbox_id"]);
    EXPECT_EQ(outcome["state"].toString(), "sent");
    EXPECT_EQ(PhoneTexts(), std::vector<std::string>{"the gate opened 🔔"});
    EXPECT_EQ(JsonLines(Telvara({"--store", store, "outbox", "--json"}).out).size(), 1u);
}

TEST_F(MqttEventsTest, EveryEventOfTheTimeTheBrokerWasAwayArrivesInOrder) {
    auto serve = StartServe();
    // a subscriber with a session the broker keeps across its restart
    BrokerWatcher watcher(broker.Port(), "telvara/+/message.received", "kept-watcher");
    ASSERT_TRUE(watcher.Subscribed());
    auto bridge = StartBridge();
    ASSERT_TRUE(PhoneSends("before"));
    ASSERT_TRUE(WaitForEvents(watcher, "message.received", 1));
    ASSERT_TRUE(broker.Stop());
    const std::vector<std::string> texts{"one", "two", "three"};
    for (const auto& text : texts) ASSERT_TRUE(PhoneSends(text));
    ASSERT_TRUE(WaitFor([&] { return Received() == 4; }));
    ASSERT_TRUE(broker.Start()) << broker.Error();
    ASSERT_TRUE(WaitForEvents(watcher, "message.received", 4));
    const auto events = Events(watcher, "message.received");
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["data"].toObject()["text"].toString().toStdString(), texts[i - 1]);
        EXPECT_EQ(events[i]["id"].toInteger(), events[i - 1]["id"].toInteger() + 1);
    }
}

TEST_F(MqttEventsTest, ABridgeKilledBeforeTheAcknowledgementPublishesTheEventAgainWithItsId) {
    auto serve = StartServe();
    BrokerWatcher watcher(broker.Port(), "telvara/+/message.received", "kept-watcher");
    ASSERT_TRUE(watcher.Subscribed());
    auto bridge = StartBridge();
    ASSERT_TRUE(PhoneSends("first"));
    ASSERT_TRUE(WaitForEvents(watcher, "message.received", 1));
    // the broker takes nothing now: what the bridge publishes is never acknowledged
    ASSERT_TRUE(broker.Pause());
    ASSERT_TRUE(PhoneSends("unacknowledged"));
    ASSERT_TRUE(WaitFor([&] { return Received() == 2; }));
    QThread::msleep(300);  // the bridge's turn to publish it comes within 25 ms
    bridge->Kill();
    ASSERT_TRUE(broker.Resume());
    // what reached the broker before the kill is delivered now, at most once
    QThread::msleep(500);
    const std::size_t before = Events(watcher, "message.received").size();
    bridge = StartBridge();
    ASSERT_TRUE(WaitForEvents(watcher, "message.received", before + 1));
    const auto events = Events(watcher, "message.received");
    const QJsonObject again = events.back();
    EXPECT_EQ(again["data"].toObject()["text"].toString(), "unacknowledged");
    EXPECT_EQ(again["id"].toInteger(), events[0]["id"].toInteger() + 1);
    // and the first, acknowledged, does not come again
    EXPECT_EQ(events[0]["data"].toObject()["text"].toString(), "first");
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(events[i]["data"].toObject()["text"].toString(), "unacknowledged");
}

TEST_F(MqttEventsTest, BridgesOnOnePostgresqlTakeTurnsAndPublishEachEventOnce) {
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Started()) << cluster.Error();
    store = QString::fromStdString(cluster.Uri());
    auto serve = StartServe();
    BrokerWatcher watcher(broker.Port(), "telvara/+/message.received");
    ASSERT_TRUE(watcher.Subscribed());
    auto first = StartBridge({"--client-id", "bridge-a"});
    auto second = StartBridge({"--client-id", "bridge-b"});
    // Each text once, in order of first coming; a repeat only with its own id.
    const auto distinct = [&] {
        std::map<qint64, std::string> byId;
        for (const auto& event : Events(watcher, "message.received"))
            byId[event["id"].toInteger()] = event["data"].toObject()["text"].toString().toStdString();
        std::vector<std::string> texts;
        for (const auto& [id, text] : byId) texts.push_back(text);
        return texts;
    };
    const auto waitForDistinct = [&](std::size_t n) {
        return WaitFor([&] { return distinct().size() >= n; }, std::chrono::seconds(30));
    };
    for (const auto& text : {"a", "b", "c"}) ASSERT_TRUE(PhoneSends(text));
    ASSERT_TRUE(waitForDistinct(3));
    // while both run, one publishes: nothing twice
    EXPECT_EQ(Events(watcher, "message.received").size(), 3u);
    // whichever held the turn goes: the other takes it at once
    first->Kill();
    ASSERT_TRUE(PhoneSends("d"));
    ASSERT_TRUE(waitForDistinct(4));
    second->Kill();
    first = StartBridge({"--client-id", "bridge-a"});
    ASSERT_TRUE(PhoneSends("e"));
    ASSERT_TRUE(waitForDistinct(5));
    EXPECT_EQ(distinct(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// The database restarted under a running bridge: it takes nothing from the events while the
// database is away, says so once, and publishes what came meanwhile once it is back, in order.
// A request to send meanwhile is rejected as the store being lost; once it is back, it queues.
TEST_F(MqttEventsTest, ABridgeGoesOnOnceTheDatabaseIsBack) {
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Started()) << cluster.Error();
    store = QString::fromStdString(cluster.Uri());
    auto serve = StartServe();
    BrokerWatcher watcher(broker.Port(), "telvara/+/message.received");
    ASSERT_TRUE(watcher.Subscribed());
    BrokerWatcher results(broker.Port(), "telvara/send/result");
    ASSERT_TRUE(results.Subscribed());
    auto bridge = StartBridge();
    ASSERT_TRUE(PhoneSends("before"));
    ASSERT_TRUE(WaitForEvents(watcher, "message.received", 1));

    const auto reads = [&] {
        std::size_t count = 0;
        for (const auto& command : net->First().ReceivedCommands())
            count += command.starts_with("AT+CMGR=") ? 1 : 0;
        return count;
    };
    const std::size_t readBefore = reads();
    ASSERT_TRUE(cluster.Stop()) << cluster.Error();
    ASSERT_TRUE(PhoneSends("while down"));
    // serve read it and could not keep it: it stays on the modem until the database is back
    ASSERT_TRUE(WaitFor([&] { return reads() > readBefore; }, std::chrono::seconds(10)));
    const std::string request =
        R"({"to":")" + kPhoneNumber + R"(","text":"asked while down","id":"down-1"})";
    ASSERT_TRUE(results.Publish("telvara/send", request));
    ASSERT_TRUE(results.WaitFor("telvara/send/result", 1));
    ASSERT_TRUE(cluster.Start()) << cluster.Error();

    ASSERT_TRUE(WaitForEvents(watcher, "message.received", 2));
    const auto events = Events(watcher, "message.received");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["data"].toObject()["text"].toString(), "while down");
    EXPECT_EQ(events[1]["id"].toInteger(), events[0]["id"].toInteger() + 1);
    ASSERT_TRUE(results.Publish("telvara/send", request));
    ASSERT_TRUE(results.WaitFor("telvara/send/result", 2));
    const QJsonObject refused = Json(results.On("telvara/send/result")[0].payload);
    EXPECT_EQ(refused["state"].toString(), "rejected");
    EXPECT_EQ(refused["id"].toString(), "down-1");
    EXPECT_TRUE(refused["error"].toString().contains("lost the store"))
        << refused["error"].toString().toStdString();
    EXPECT_EQ(Json(results.On("telvara/send/result")[1].payload)["state"].toString(), "queued");
    ASSERT_TRUE(bridge->Running()) << "the bridge lives on without its database";
    const Ran ended = bridge->Stop();
    EXPECT_EQ(ended.status, 0);
    const auto count = [&](const std::string& part) {
        int n = 0;
        for (auto at = ended.err.find(part); at != std::string::npos;
             at = ended.err.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("lost the store"), 1) << ended.err;
    EXPECT_EQ(count("is back"), 1) << ended.err;
    EXPECT_EQ(count("not open"), 0) << ended.err;
}

}  // namespace
