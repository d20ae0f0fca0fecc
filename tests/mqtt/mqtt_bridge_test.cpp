// telvara mqtt with a real broker: its status and last will, a broker that goes away and comes
// back, the gateways' state and Home Assistant's discovery, logins and TLS.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <set>

#include "broker_watcher.h"
#include "message_store.h"
#include "mosquitto_broker.h"
#include "serve_runs.h"
#include "test_folder.h"

namespace {

using namespace serve_test;

const std::string kModem = "pi:/dev/ttyUSB0";
const std::string kModemLevel = "pi_dev_ttyUSB0";

QJsonObject Json(const std::string& payload) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

class MqttBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Made());
        storePath = folder.File("store.sqlite");
        std::string error;
        const auto location = ParseStoreUrl(storePath, error);
        ASSERT_TRUE(location) << error;
        store = MessageStore::Open(*location, error);
        ASSERT_TRUE(store) << error;
    }
    std::unique_ptr<Serve> StartBridge(const MosquittoBroker& on, const QStringList& options = {}) {
        return std::make_unique<Serve>(
            QStringList{"--store", QString::fromStdString(storePath), "mqtt", "--broker",
                        QString::fromStdString(on.Url())} +
            options);
    }
    // The last payload on `topic`, once `count` have come.
    std::string Last(const BrokerWatcher& watcher, const std::string& topic, std::size_t count = 1) {
        if (!watcher.WaitFor(topic, count))
            return {};
        return watcher.On(topic).back().payload;
    }
    std::string WriteLogin(const std::string& text, mode_t mode) {
        const std::string path = folder.File("login");
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
        return path;
    }

    TestFolder folder;
    std::string storePath;
    std::unique_ptr<MessageStore> store;
};

TEST_F(MqttBridgeTest, OnlineWhileItRunsOfflineWhenItEndsAndAsItsLastWill) {
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Started()) << broker.Error();
    BrokerWatcher watcher(broker.Port(), "telvara/status");
    ASSERT_TRUE(watcher.Subscribed());
    const auto lastIs = [&](const std::string& status) {
        return WaitFor([&] {
            const auto told = watcher.On("telvara/status");
            return !told.empty() && told.back().payload == status;
        });
    };
    auto bridge = StartBridge(broker);
    EXPECT_TRUE(lastIs("online"));
    const Ran ended = bridge->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_TRUE(lastIs("offline"));

    // the same client id again at once, then killed: its last will
    bridge = StartBridge(broker);
    EXPECT_TRUE(lastIs("online"));
    bridge->Kill();
    EXPECT_TRUE(lastIs("offline"));
    // retained: a newcomer learns it at once
    BrokerWatcher later(broker.Port(), "telvara/status");
    EXPECT_EQ(Last(later, "telvara/status"), "offline");
}

TEST_F(MqttBridgeTest, ABrokerThatGoesAwayIsToldOnceAndTheBridgeComesBack) {
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Started()) << broker.Error();
    auto bridge = StartBridge(broker);
    {
        BrokerWatcher watcher(broker.Port(), "telvara/status");
        ASSERT_EQ(Last(watcher, "telvara/status"), "online");
    }
    ASSERT_TRUE(broker.Stop());
    // Long enough for the first try again (after 1 s) to fail too.
    QThread::msleep(1500);
    ASSERT_TRUE(broker.Start()) << broker.Error();
    BrokerWatcher watcher(broker.Port(), "telvara/status");
    EXPECT_TRUE(WaitFor([&] {
        const auto status = watcher.On("telvara/status");
        return !status.empty() && status.back().payload == "online";
    }));
    const Ran ended = bridge->Stop();
    EXPECT_EQ(ended.status, 0);
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (auto at = ended.err.find(text); at != std::string::npos; at = ended.err.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("went away"), 1u) << ended.err;
    EXPECT_EQ(count("is back"), 1u) << ended.err;
    EXPECT_NE(ended.err.find("pause growing from 1 s to 60 s"), std::string::npos) << ended.err;
}

TEST_F(MqttBridgeTest, TheGatewaysStateIsRetainedAndFollowsItsChanges) {
    ASSERT_TRUE(store->Beat(kModem));
    ASSERT_TRUE(store->KeepGatewayStatus(kModem, {21, "registered", 3, 30, "Quectel", "EC25"}));
    ASSERT_TRUE(store->Queue("+4915112345678", "one", kModem, false));
    ASSERT_TRUE(store->Queue("+4915112345678", "two", "", false));
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Started()) << broker.Error();
    const std::string topic = "telvara/" + kModemLevel + "/state";
    BrokerWatcher watcher(broker.Port(), topic);
    ASSERT_TRUE(watcher.Subscribed());
    auto bridge = StartBridge(broker);
    QJsonObject state = Json(Last(watcher, topic));
    EXPECT_EQ(state["modem"].toString().toStdString(), kModem);
    EXPECT_TRUE(state["serving"].toBool());
    EXPECT_EQ(state["signal"].toInt(), 21);
    EXPECT_EQ(state["signal_dbm"].toInt(), -71);
    EXPECT_EQ(state["queue"].toInt(), 2);

    ASSERT_TRUE(store->KeepGatewayStatus(kModem, {99, "searching", 3, 30, "Quectel", "EC25"}));
    state = Json(Last(watcher, topic, 2));
    EXPECT_TRUE(state["signal_dbm"].isNull());
    EXPECT_EQ(state["registration"].toString(), "searching");
    ASSERT_TRUE(store->Leave(kModem));
    state = Json(Last(watcher, topic, 3));
    EXPECT_FALSE(state["serving"].toBool());
    // nothing changed: nothing published again
    QThread::msleep(1500);
    EXPECT_EQ(watcher.On(topic).size(), 3u);
    BrokerWatcher later(broker.Port(), topic);
    ASSERT_TRUE(later.WaitFor(topic, 1));
    EXPECT_TRUE(later.On(topic).front().retained);
}

TEST_F(MqttBridgeTest, DiscoveryAnnouncesOneDeviceForEachModemWithUniqueIds) {
    ASSERT_TRUE(store->Beat(kModem));
    ASSERT_TRUE(store->Beat("pi:/dev/ttyUSB1"));
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Started()) << broker.Error();
    BrokerWatcher watcher(broker.Port(), "homeassistant/#");
    ASSERT_TRUE(watcher.Subscribed());
    auto bridge = StartBridge(broker, {"--discovery", "--notify", "+4915112345678"});
    // two modems: signal, connectivity, last message, event, notify
    ASSERT_TRUE(WaitFor([&] { return watcher.Messages().size() >= 10; })) << watcher.Messages().size();
    std::set<QString> ids;
    std::set<QString> devices;
    for (const auto& message : watcher.Messages()) {
        SCOPED_TRACE(message.topic);
        EXPECT_TRUE(message.topic.ends_with("/config"));
        QJsonParseError error;
        const QJsonObject config =
            QJsonDocument::fromJson(QByteArray::fromStdString(message.payload), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_TRUE(ids.insert(config["unique_id"].toString()).second);
        EXPECT_EQ(config["availability_topic"].toString(), "telvara/status");
        devices.insert(config["device"].toObject()["identifiers"].toArray().first().toString());
        if (message.topic.starts_with("homeassistant/notify/"))
            EXPECT_TRUE(config["command_topic"].toString().endsWith("/notify/4915112345678"));
        if (message.topic.starts_with("homeassistant/event/"))
            EXPECT_TRUE(config["state_topic"].toString().endsWith("/message.received"));
    }
    EXPECT_EQ(ids.size(), 10u);
    EXPECT_EQ(devices.size(), 2u);
}

TEST_F(MqttBridgeTest, ALoginFromAPrivateFileAndNoneFromAFileOthersMayRead) {
    const std::string passwords = folder.File("passwords");
    ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords + " bridge 's3 cr:et' 2>&1").c_str()), 0);
    chmod(passwords.c_str(), 0600);
    MosquittoBroker broker({passwords, {}, {}});
    ASSERT_TRUE(broker.Started()) << broker.Error();

    const std::string login = WriteLogin("bridge\ns3 cr:et\n", 0644);
    const Ran refused = Telvara({"--store", QString::fromStdString(storePath), "mqtt", "--broker",
                                 QString::fromStdString(broker.Url()), "--password-file",
                                 QString::fromStdString(login)});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("chmod 600"), std::string::npos) << refused.err;

    chmod(login.c_str(), 0600);
    auto bridge = StartBridge(broker, {"--password-file", QString::fromStdString(login)});
    // an anonymous client is not let in: the look goes with the bridge's login
    EXPECT_TRUE(WaitFor([&] {
        return std::system(("mosquitto_sub -p " + std::to_string(broker.Port()) +
                            " -h 127.0.0.1 -u bridge -P 's3 cr:et' -t telvara/status -C 1 -W 2"
                            " 2>/dev/null | grep -q online")
                               .c_str()) == 0;
    }, std::chrono::seconds(10)));
    bridge->Stop();

    std::ofstream(login) << "bridge\nwrong\n";
    bridge = StartBridge(broker, {"--password-file", QString::fromStdString(login)});
    QThread::msleep(800);
    const Ran wrong = bridge->Stop();
    EXPECT_NE(wrong.err.find("refused"), std::string::npos) << wrong.err;
}

TEST_F(MqttBridgeTest, MqttsWithTheAuthorityGiven) {
    const std::string key = folder.File("key.pem");
    const std::string certificate = folder.File("cert.pem");
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
                           " -addext subjectAltName=DNS:localhost -keyout " +
                           key + " -out " + certificate + " 2>/dev/null")
                              .c_str()),
              0);
    MosquittoBroker broker({{}, certificate, key});
    ASSERT_TRUE(broker.Started()) << broker.Error();
    BrokerWatcher watcher(broker.Port(), "telvara/status", {}, certificate);
    ASSERT_TRUE(watcher.Subscribed());
    {
        // the system's authorities do not know this certificate
        auto bridge = StartBridge(broker);
        QThread::msleep(800);
        const Ran untrusted = bridge->Stop();
        EXPECT_NE(untrusted.err.find("cannot reach the broker"), std::string::npos) << untrusted.err;
        EXPECT_TRUE(watcher.On("telvara/status").empty());
    }
    auto bridge = StartBridge(broker, {"--ca", QString::fromStdString(certificate)});
    EXPECT_EQ(Last(watcher, "telvara/status"), "online");
}

}  // namespace
