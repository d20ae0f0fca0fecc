// telvara serve against simulators on one network: receiving and sending at once, a send handed
// to the serve that holds the port, the commands a message costs, a full storage.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <algorithm>
#include <sstream>

#include "arrived_references.h"
#include "modem_sim_process.h"
#include "serve_runs.h"

namespace {

using namespace serve_test;

const std::string kLong =
    "Zażółć gęślą jaźń, a message long enough for three parts of UCS2: one, two, three, four, "
    "five, six, seven, eight, nine, ten, eleven, twelve, thirteen, fourteen, fifteen. 🙂";

class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = dir.path() + "/store.sqlite";
        QSqlDatabase::addDatabase("QSQLITE", "reports").setDatabaseName(store);
    }
    void TearDown() override { QSqlDatabase::removeDatabase("reports"); }
    void StartNetwork(ModemSimOptions gateway = {}) {
        net = std::make_unique<ModemSimNetwork>("5551230001", "5551230002", 1, 2, gateway);
        ASSERT_TRUE(net->Started()) << net->Error();
    }
    QString Port(ModemSim& sim) const { return QString::fromStdString(sim.LinkPath()); }
    QStringList OnGateway(const QStringList& args) const {
        return QStringList{"--store", store, "--port", Port(net->First()), "--timeout", "2"} + args;
    }
    Ran OnPhone(const QStringList& args) const {
        return Telvara(QStringList{"--port", Port(net->Second()), "--timeout", "2"} + args);
    }
    std::unique_ptr<Serve> StartServe(const QStringList& options = {}) {
        auto serve = std::make_unique<Serve>(OnGateway(QStringList{"serve"} + options));
        // it is serving once it said so in the store
        EXPECT_TRUE(WaitFor([&] { return net->First().WaitForCommand("AT+CNMI=", {}); }));
        return serve;
    }
    std::vector<QJsonObject> Listed(const char* what) const {
        return JsonLines(Telvara({"--store", store, what, "--json"}).out);
    }
    // The texts the phone has, in PDU mode, long messages joined.
    std::vector<std::string> PhoneTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : JsonLines(OnPhone({"list", "--pdu", "--json"}).out))
            texts.push_back(message["text"].toString().toStdString());
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    int Count(const std::vector<std::string>& commands, const std::string& prefix) const {
        return static_cast<int>(std::count_if(commands.begin(), commands.end(), [&](const auto& c) {
            return c.starts_with(prefix);
        }));
    }

    QTemporaryDir dir;
    QString store;
    std::unique_ptr<ModemSimNetwork> net;
};

TEST_F(ServeTest, ReceivesAndSendsAtOnceAndKeepsEverything) {
    StartNetwork();
    ASSERT_EQ(OnPhone({"send", "5551230001", "stored before serve"}).status, 0);
    for (const std::string& text : {std::string("queued one"), kLong})
        EXPECT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002",
                           QString::fromStdString(text)})
                      .status,
                  0);
    const QString hooks = dir.path() + "/hooks";
    QDir().mkpath(hooks);
    auto serve = StartServe({"--exec", "--", HOOK_RECORDER, hooks, "ok"});
    ASSERT_EQ(OnPhone({"send", "5551230001", QString::fromStdString(kLong)}).status, 0);
    ASSERT_EQ(OnPhone({"send", "5551230001", "while serving"}).status, 0);
    const auto hookRuns = [&] {
        QFile runs(hooks + "/runs");
        return runs.open(QIODevice::ReadOnly) ? runs.readAll().count('\n') : 0;
    };
    EXPECT_TRUE(WaitFor([&] {
        const auto out = Listed("outbox");
        return hookRuns() == 3 && Listed("inbox").size() == 3 && out.size() == 2 &&
               std::all_of(out.begin(), out.end(), [](const auto& m) { return m["state"] == "sent"; });
    }));
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;

    const auto inbox = Listed("inbox");
    ASSERT_EQ(inbox.size(), 3u);
    std::vector<std::string> received;
    for (const auto& message : inbox) received.push_back(message["text"].toString().toStdString());
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{kLong, "stored before serve", "while serving"}));
    for (const auto& message : inbox) EXPECT_EQ(message["from"], "5551230002");
    EXPECT_EQ(PhoneTexts(), (std::vector<std::string>{kLong, "queued one"}));
    const auto outbox = Listed("outbox");
    EXPECT_EQ(outbox[1]["references"].toArray().size(), 3);
    EXPECT_TRUE(outbox[1]["modem"].toString().endsWith(Port(net->First())));
    // kept, handed on, then deleted from the modem
    EXPECT_EQ(hookRuns(), 3);
    EXPECT_EQ(Telvara(OnGateway({"list", "--pdu"})).out, "");
}

// Long messages to one phone back to back, and one more after serve started again: each with
// the next reference of the modem's count in the store, so the phone joins each alone.
TEST_F(ServeTest, LongMessagesToOnePhoneEachArriveWholeWithTheNextReference) {
    StartNetwork();
    const auto queue = [&](const std::string& text) {
        EXPECT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002",
                           QString::fromStdString(text)})
                      .status,
                  0);
    };
    const auto allSent = [&](std::size_t count) {
        return WaitFor([&] {
            const auto out = Listed("outbox");
            return out.size() == count && std::all_of(out.begin(), out.end(), [](const auto& m) {
                       return m["state"] == "sent";
                   });
        });
    };
    std::vector<std::string> texts;
    for (const char* piece : {"one ", "two ", "short", "three "})
        texts.push_back(std::string(piece) == "short" ? piece : kLong + piece);
    for (std::size_t k = 0; k < 3; ++k) queue(texts[k]);
    auto serve = StartServe();
    queue(texts[3]);
    ASSERT_TRUE(allSent(4));
    ASSERT_EQ(serve->Stop().status, 0);
    texts.push_back(kLong + " four");
    queue(texts.back());
    serve = StartServe();
    ASSERT_TRUE(allSent(5));
    ASSERT_EQ(serve->Stop().status, 0);

    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(PhoneTexts(), texts);
    const auto references = ArrivedReferences(net->Second().LinkPath());
    ASSERT_EQ(references.size(), 4u);
    for (std::size_t k = 1; k < references.size(); ++k)
        EXPECT_EQ(references[k], (references[0] + static_cast<int>(k)) % 256) << k;
}

// serve died between the deletes of a long message's parts: the parts left are known as the
// message kept before, deleted, and neither kept again nor handed to the program again.
TEST_F(ServeTest, PartsLeftOfAMessageKeptBeforeAreDeletedNotKeptAgain) {
    StartNetwork();
    const QString hooks = dir.path() + "/hooks";
    QDir().mkpath(hooks);
    ASSERT_EQ(OnPhone({"send", "5551230001", QString::fromStdString(kLong)}).status, 0);
    {
        // kept, its program failed: it stays stored
        auto serve = StartServe({"--exec", "--", HOOK_RECORDER, hooks, "exit:1"});
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(hooks + "/runs"); }));
        EXPECT_EQ(serve->Stop().status, 0);
    }
    ASSERT_EQ(Listed("inbox").size(), 1u);
    const auto stored = JsonLines(Telvara(OnGateway({"list", "--pdu", "--json"})).out);
    ASSERT_EQ(stored.size(), 1u);
    const QJsonArray indexes = stored[0]["indexes"].toArray();
    ASSERT_EQ(indexes.size(), 3);
    // as serve's deletes would leave it, cut short after the first part
    ASSERT_EQ(Telvara(OnGateway({"delete", "--part", QString::number(indexes[0].toInt())})).status, 0);

    auto serve = StartServe({"--parts-wait", "1", "--exec", "--", HOOK_RECORDER, hooks, "ok"});
    // the delete above, and one for each part left
    EXPECT_TRUE(WaitFor([&] { return Count(net->First().ReceivedCommands(), "AT+CMGD=") == 3; }));
    const Ran ended = serve->Stop();
    EXPECT_EQ(Telvara(OnGateway({"list", "--pdu"})).out, "");
    EXPECT_NE(ended.err.find("were left on the modem of message 1, kept before"),
              std::string::npos)
        << ended.err;
    EXPECT_EQ(Listed("inbox").size(), 1u);
    QFile runs(hooks + "/runs");
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_EQ(runs.readAll().count('\n'), 1) << "the program ran for the first try alone";
}

// The one modem reached by another path (a by-id link, a USB reset that renames it): a message
// kept before but not deleted is known and not kept again; a queue for the old path goes
// through it.
TEST_F(ServeTest, TheModemIsKnownByWhatItIsNotByItsPath) {
    StartNetwork();
    const QString hooks = dir.path() + "/hooks";
    QDir().mkpath(hooks);
    ASSERT_EQ(OnPhone({"send", "5551230001", "kept once"}).status, 0);
    {
        // kept, its program failed: it stays stored
        auto serve = StartServe({"--exec", "--", HOOK_RECORDER, hooks, "exit:1"});
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(hooks + "/runs"); }));
        EXPECT_EQ(serve->Stop().status, 0);
    }
    ASSERT_EQ(Listed("inbox").size(), 1u);
    ASSERT_EQ(Telvara(OnGateway({"send", "--queue", "5551230002", "for the old path"})).status, 0);
    const QString byId = dir.path() + "/usb-modem-if00";
    ASSERT_TRUE(QFile::link(Port(net->First()), byId));
    Serve serve({"--store", store, "--port", byId, "--timeout", "2", "serve", "--exec", "--",
                 HOOK_RECORDER, hooks, "ok"});
    EXPECT_TRUE(WaitFor([&] {
        const auto out = Listed("outbox");
        return Count(net->First().ReceivedCommands(), "AT+CMGD=") == 1 && out.size() == 1 &&
               out[0]["state"] == "sent";
    }));
    EXPECT_EQ(serve.Stop().status, 0);
    EXPECT_EQ(Listed("inbox").size(), 1u);
    EXPECT_EQ(PhoneTexts(), std::vector<std::string>{"for the old path"});
    QSqlQuery query(QSqlDatabase::database("reports"));
    ASSERT_TRUE(query.exec("SELECT identity FROM modem_paths ORDER BY path"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "356938035643809/001010123456789");
}

// While its modem is away, serve runs on but holds none, so that the faces on the store can
// tell; it holds it again once the modem is back.
TEST_F(ServeTest, HoldsNoModemWhileItsModemIsAway) {
    StartNetwork();
    auto serve = StartServe();
    const auto holding = [] {
        QSqlQuery query(QSqlDatabase::database("reports"));
        query.exec("SELECT holding FROM gateways");
        return query.next() ? query.value(0).toInt() : -1;
    };
    EXPECT_TRUE(WaitFor([&] { return holding() == 1; }));
    net->First().EndProcess();
    EXPECT_TRUE(WaitFor([&] { return holding() == 0; }));
    ASSERT_TRUE(net->First().StartAgain());
    EXPECT_TRUE(WaitFor([&] { return holding() == 1; }));
    EXPECT_TRUE(serve->Running());
}

// PDU mode the whole time; a message costs its read and its delete, and the storage is asked
// for only at the start: its size before the catch-up's listing, its count after.
TEST_F(ServeTest, AMessageCostsItsReadAndItsDelete) {
    StartNetwork();
    auto serve = StartServe();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(OnPhone({"send", "5551230001", "number " + QString::number(i)}).status, 0);
    EXPECT_TRUE(WaitFor([&] { return Listed("inbox").size() == 4; }));
    EXPECT_EQ(serve->Stop().status, 0);
    const auto commands = net->First().ReceivedCommands();
    EXPECT_EQ(Count(commands, "AT+CMGF="), 2) << "into PDU mode at the start, back at the end";
    EXPECT_EQ(Count(commands, "AT+CPMS?"), 2);
    EXPECT_EQ(Count(commands, "AT+CMGR=") + Count(commands, "AT+CMGL="), 4 + 1);  // and catch-up
    EXPECT_EQ(Count(commands, "AT+CMGD="), 4);
}

// A new message whose read is refused is said once, with its index and port, and kept from the
// listing that looks for it again.
TEST_F(ServeTest, AMessageWhoseReadIsRefusedIsSaidOnceAndKeptFromTheNextListing) {
    ModemSimOptions refusing;
    refusing.profileText = "read-refusal 500\n";
    StartNetwork(refusing);
    auto serve = StartServe();
    ASSERT_EQ(OnPhone({"send", "5551230001", "read at last"}).status, 0);
    EXPECT_TRUE(WaitFor([&] { return Listed("inbox").size() == 1; }));
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    const std::string said = "the new message announced at index 1 on " + net->First().LinkPath() +
                             " did not read: +CMS ERROR: 500";
    const auto at = ended.err.find(said);
    EXPECT_NE(at, std::string::npos) << ended.err;
    EXPECT_EQ(ended.err.find(said, at + 1), std::string::npos) << "said once\n" << ended.err;
    const auto inbox = Listed("inbox");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["text"], "read at last");
    EXPECT_EQ(Telvara(OnGateway({"list", "--pdu"})).out, "") << "deleted once kept";
}

TEST_F(ServeTest, ASendToThePortItHoldsGoesThroughIt) {
    ModemSimOptions refusing;
    refusing.profileText = "send-refusal 332\n";
    StartNetwork(refusing);
    auto serve = StartServe({"--retries", "0"});
    const Ran refused = Telvara(OnGateway({"send", "5551230002", "refused once"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "telvara: the network refused the message: +CMS ERROR: 332 (network timeout)\n");
    const Ran sent = Telvara(OnGateway({"send", "5551230002", "through serve"}));
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, "sent\tOK\n");
    const Ran parts = Telvara(OnGateway({"send", "5551230002", QString::fromStdString(kLong)}));
    EXPECT_EQ(parts.status, 0) << parts.err;
    EXPECT_TRUE(parts.out.starts_with("part\t1/3\t")) << parts.out;
    EXPECT_TRUE(parts.out.ends_with("sent\tOK\n")) << parts.out;
    EXPECT_EQ(serve->Stop().status, 0);
    EXPECT_EQ(PhoneTexts(), (std::vector<std::string>{kLong, "through serve"}));
    // with no serve on it, the port is free again and a send opens it itself
    EXPECT_EQ(Telvara(OnGateway({"send", "5551230002", "direct"})).out, "sent\tOK\n");
}

// An idle gateway on SQLite writes no beat, its process says that it runs: however long since
// its row was written, a send to its port goes through it.
TEST_F(ServeTest, AnIdleGatewayLongSinceItsLastWriteStillServes) {
    StartNetwork();
    auto serve = StartServe();
    QSqlQuery age(QSqlDatabase::database("reports"));
    ASSERT_TRUE(WaitFor([&] {
        return age.exec("UPDATE gateways SET seen_at = '" +
                        QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODateWithMs) +
                        "' WHERE holding = 1") &&
               age.numRowsAffected() == 1;
    }));
    const Ran sent = Telvara(OnGateway({"send", "5551230002", "through the idle one"}));
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(sent.out, "sent\tOK\n");
    const Ran status = Telvara({"--store", store, "status"});
    EXPECT_NE(status.out.find("\tserving\t"), std::string::npos) << status.out;
    EXPECT_EQ(serve->Stop().status, 0);
    EXPECT_EQ(PhoneTexts(), std::vector<std::string>{"through the idle one"});
}

// A status report asked for comes back through serve: shown, matched to the message it is about
// and kept with it in the store.
// A gateway killed without leaving, its row still saying it holds the modem: once its last
// beat is old it is gone, and a send to the port that another program holds now is refused at
// once, not queued for a gateway that will never take it.
TEST_F(ServeTest, AKilledGatewayIsGoneOnceItsBeatIsOld) {
    StartNetwork();
    StartServe()->Kill();
    QSqlQuery age(QSqlDatabase::database("reports"));
    ASSERT_TRUE(age.exec("UPDATE gateways SET seen_at = '" +
                         QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs) +
                         "' WHERE holding = 1"));
    ASSERT_EQ(age.numRowsAffected(), 1);
    const int before = Count(net->First().ReceivedCommands(), "AT+CNMI=");
    Serve watch({"--port", Port(net->First()), "--timeout", "2", "watch"});
    // watching once it asked for new messages, as serve did before it
    ASSERT_TRUE(
        WaitFor([&] { return Count(net->First().ReceivedCommands(), "AT+CNMI=") > before; }));
    const Ran sent = Telvara(OnGateway({"send", "5551230002", "not for a dead gateway"}));
    EXPECT_EQ(sent.status, 1) << sent.out << sent.err << watch.Stop().err;
    EXPECT_NE(sent.err.find("in use by another program"), std::string::npos) << sent.err;
    EXPECT_TRUE(Listed("outbox").empty()) << "nothing queued for a gateway";
}

// A message queued with --port goes through the gateway of that port alone: another gateway
// on the store sends what was queued after it and leaves it queued.
TEST_F(ServeTest, AMessageQueuedForAPortGoesOnlyThroughItsGateway) {
    StartNetwork();
    ASSERT_EQ(Telvara({"--store", store, "--port", Port(net->Second()), "send", "--queue",
                       "5551230002", "for the other gateway"})
                  .status,
              0);
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "for any"}).status, 0);
    auto serve = StartServe();
    const auto byText = [&](const char* text) {
        for (const auto& message : Listed("outbox"))
            if (message["text"] == text)
                return message;
        return QJsonObject{};
    };
    EXPECT_TRUE(WaitFor([&] { return byText("for any")["state"] == "sent"; }));
    EXPECT_EQ(serve->Stop().status, 0);
    const QJsonObject mine = byText("for the other gateway");
    EXPECT_EQ(mine["state"], "queued");
    EXPECT_TRUE(mine["modem"].toString().endsWith(":" + Port(net->Second()))) << mine["modem"].toString().toStdString();
    EXPECT_EQ(PhoneTexts(), std::vector<std::string>{"for any"});
}

// serve stopped while a message refused for now waits for its next try, no part gone: the
// message stays queued (not failed, not unknown), and the next serve sends it, once.
TEST_F(ServeTest, StoppedBeforeATryAgainTheMessageStaysQueuedForTheNextServe) {
    ModemSimOptions refusing;
    refusing.profileText = "send-refusal 332\n";  // the first send only
    StartNetwork(refusing);
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "after a pause"}).status,
              0);
    auto serve = StartServe({"--retries", "2", "--retry-pause", "1"});
    ASSERT_TRUE(net->First().WaitForCommand("AT+CMGS=", std::chrono::seconds(10)));
    const Ran stopped = serve->Stop();
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    ASSERT_EQ(Listed("outbox").size(), 1u);
    EXPECT_EQ(Listed("outbox")[0]["state"], "queued") << stopped.err;
    serve = StartServe();
    EXPECT_TRUE(WaitFor([&] { return Listed("outbox")[0]["state"] == "sent"; }));
    EXPECT_EQ(serve->Stop().status, 0);
    EXPECT_EQ(PhoneTexts(), std::vector<std::string>{"after a pause"});
}

// serve killed while the program of a message kept ran: after the restart the program runs for
// it (it never ended with success), and only then are its parts deleted from the modem.
TEST_F(ServeTest, AProgramCutShortByACrashRunsAgainBeforeThePartsGo) {
    StartNetwork();
    ASSERT_EQ(OnPhone({"send", "5551230001", QString::fromStdString(kLong)}).status, 0);
    const QString hooks = dir.path() + "/hooks";
    QDir().mkpath(hooks);
    const auto runs = [&] {
        QFile file(hooks + "/runs");
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    const auto handed = [&] {
        QSqlQuery query(QSqlDatabase::database("reports"));
        return query.exec("SELECT handed FROM received") && query.next() ? query.value(0).toInt()
                                                                        : -1;
    };
    auto serve = StartServe({"--exec", "--", HOOK_RECORDER, hooks, "sleep:3000"});
    ASSERT_TRUE(WaitFor([&] { return runs() == 1; }));
    serve->Kill();
    EXPECT_EQ(handed(), 0);
    EXPECT_EQ(Listed("inbox").size(), 1u);
    serve = StartServe({"--exec", "--", HOOK_RECORDER, hooks, "ok"});
    EXPECT_TRUE(WaitFor([&] { return handed() == 1; }));
    EXPECT_EQ(serve->Stop().status, 0);
    EXPECT_EQ(runs(), 2);
    QFile input(hooks + "/stdin.2");
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll().toStdString(), kLong);
    EXPECT_EQ(Listed("inbox").size(), 1u) << "kept once";
    EXPECT_EQ(Telvara(OnGateway({"list", "--pdu"})).out, "") << "its parts deleted";
}

TEST_F(ServeTest, AReportIsKeptWithTheMessageItIsAbout) {
    StartNetwork();
    auto serve = StartServe();
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "--report", "5551230002", "report me"})
                  .status,
              0);
    EXPECT_TRUE(WaitFor([&] {
        QSqlDatabase database = QSqlDatabase::database("reports");
        QSqlQuery query(database);
        return query.exec("SELECT outgoing_id, status FROM reports") && query.next() &&
               query.value(0).toInt() == 1 && query.value(1).toString() == "delivered";
    }));
    const Ran ended = serve->Stop();
    EXPECT_NE(ended.out.find("report\t5551230002\t"), std::string::npos) << ended.out;
    EXPECT_NE(ended.out.find("delivered: received by the recipient (reference "),
              std::string::npos)
        << ended.out;
}

// A full storage is said once, as it is found full, not once for each message.
TEST_F(ServeTest, AFullStorageIsSaidOnce) {
    ModemSimOptions small;
    small.profileText = "storage SM 3\n";
    StartNetwork(small);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(OnPhone({"send", "5551230001", "held " + QString::number(i)}).status, 0);
    auto serve = StartServe();
    EXPECT_TRUE(WaitFor([&] { return Listed("inbox").size() == 5; }));
    const Ran ended = serve->Stop();
    std::string err = ended.err;
    std::size_t said = 0;
    for (std::size_t at = 0; (at = err.find("is full", at)) != std::string::npos; ++at) ++said;
    EXPECT_EQ(said, 1u) << err;
}

}  // namespace

namespace {

// The modem hangs up (a USB modem that reset), or stops answering for a while: serve says so,
// opens it again, and goes on with its store and its queue.
class ServeComesBack : public ServeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ServeComesBack, AndGoesOnWithItsStoreAndQueue) {
    ModemSimOptions failing;
    if (GetParam()) {
        failing.faults.hangupAt = 12;  // after serve's start, at the first message
    } else {
        failing.faults.silentAfter = 3;  // from AT+CNMI=? on, and the first try again
        failing.faults.silentFor = 2;
    }
    StartNetwork(failing);
    auto serve = StartServe();
    ASSERT_EQ(OnPhone({"send", "5551230001", "first"}).status, 0);
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "queued"}).status, 0);
    ASSERT_EQ(OnPhone({"send", "5551230001", "second"}).status, 0);
    EXPECT_TRUE(WaitFor([&] {
        const auto out = Listed("outbox");
        return Listed("inbox").size() == 2 && out.size() == 1 && out[0]["state"] == "sent";
    }));
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0);
    EXPECT_NE(ended.err.find("the modem went away; opening"), std::string::npos) << ended.err;
    EXPECT_NE(ended.err.find("the modem is back on"), std::string::npos) << ended.err;
    EXPECT_EQ(PhoneTexts(), std::vector<std::string>{"queued"});
}

INSTANTIATE_TEST_SUITE_P(HungUpOrSilent, ServeComesBack, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "HungUp" : "Silent"; });

}  // namespace

namespace {

// serve's log on stderr: "<ISO time with zone> <level> <text>", a line each.
bool IsLogLine(const std::string& line) {
    static const QRegularExpression form(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z) (error|warning|info|debug) .+$)");
    return form.match(QString::fromStdString(line)).hasMatch();
}

TEST_F(ServeTest, AMessageRefusedForNowWaitsInTheQueueWhileOthersGoAndComeIn) {
    ModemSimOptions gateway;
    gateway.profileText = "send-refusal 332\n";
    StartNetwork(gateway);
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "refused for now"}).status, 0);
    auto serve = StartServe({"--retry-pause", "120"});
    ASSERT_TRUE(WaitFor([&] {
        const auto out = Listed("outbox");
        return out.size() == 1 && out[0]["next_try_at"].isString();
    }));
    // the gateway is not held by the pause: a message comes in and another goes out meanwhile
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "goes meanwhile"}).status, 0);
    ASSERT_EQ(OnPhone({"send", "5551230001", "arrives meanwhile"}).status, 0);
    EXPECT_TRUE(WaitFor([&] {
        const auto out = Listed("outbox");
        return out.size() == 2 && out[1]["state"] == "sent" && Listed("inbox").size() == 1;
    }, std::chrono::seconds(10)));
    const auto waiting = Listed("outbox")[0];
    EXPECT_EQ(waiting["state"], "queued");
    EXPECT_EQ(waiting["tries"], 1);
    const std::string line = Telvara({"--store", store, "outbox"}).out;
    EXPECT_NE(line.find("1\tqueued (try 2 at "), std::string::npos) << line;
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;

    std::vector<std::string> lines;
    std::istringstream err(ended.err);
    for (std::string each; std::getline(err, each);) {
        EXPECT_TRUE(IsLogLine(each)) << each;
        lines.push_back(each.substr(each.find(' ') + 1));
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("info serving " + Port(net->First()).toStdString() +
                                          " (Telvara "))
        << lines.front();
    EXPECT_NE(lines.front().find(", 1 queued"), std::string::npos) << lines.front();
    EXPECT_EQ(lines.back(), "info stopped");
    const auto said = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.starts_with(start); });
    };
    EXPECT_TRUE(said("warning outgoing 1: try 1 of 3: refused: +CMS ERROR: 332 (network timeout); "
                     "try 2 at "))
        << ended.err;
    EXPECT_TRUE(said("info outgoing 2: sent to 5551230002")) << ended.err;
    EXPECT_TRUE(said("info inbox 1: from 5551230002, 1 part at ")) << ended.err;
    // a restart keeps the time of the next try
    auto again = std::make_unique<Serve>(OnGateway({"serve", "--retry-pause", "120"}));
    EXPECT_TRUE(WaitFor([&] {
        const auto status = Listed("status");
        return status.size() == 1 && status[0]["state"] == "serving";
    }));
    EXPECT_EQ(Listed("outbox")[0]["next_try_at"], waiting["next_try_at"]);
    EXPECT_EQ(again->Stop().status, 0);
}

// A later part of a long message refused for now: the message goes back to the queue with the
// part that went, another goes meanwhile, and the next try sends only the parts that did not go,
// under the same reference, so that the phone joins it whole with no part twice.
TEST_F(ServeTest, ALongMessagesLaterPartRefusedForNowSendsOnlyTheRestLater) {
    ModemSimOptions gateway;
    gateway.profileText = "send-refusal 0\nsend-refusal 332\n";  // part 1 goes, part 2 does not
    StartNetwork(gateway);
    for (const std::string& text : {kLong, std::string("goes meanwhile")})
        ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002",
                           QString::fromStdString(text)})
                      .status,
                  0);
    auto serve = StartServe({"--retries", "2", "--retry-pause", "1"});
    EXPECT_TRUE(WaitFor([&] {
        const auto out = Listed("outbox");
        return out.size() == 2 && out[0]["state"] == "sent" && out[1]["state"] == "sent";
    }, std::chrono::seconds(15)));
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;

    EXPECT_EQ(PhoneTexts(), (std::vector<std::string>{kLong, "goes meanwhile"}));
    EXPECT_EQ(ArrivedReferences(net->Second().LinkPath()).size(), 1u);
    // three parts and the short one, and the refused try: no part went twice
    EXPECT_EQ(Count(net->First().ReceivedCommands(), "AT+CMGS="), 5);
    const auto outbox = Listed("outbox");
    EXPECT_EQ(outbox[0]["references"].toArray().size(), 3);
    EXPECT_EQ(outbox[0]["tries"], 2);
    const auto warned = ended.err.find(
        "warning outgoing 1 part 2/3: try 1 of 3: refused: +CMS ERROR: 332 (network timeout); "
        "the parts before it went, the rest goes at try 2 at ");
    EXPECT_NE(warned, std::string::npos) << ended.err;
    // the short one went while the long one waited
    const auto shortSent = ended.err.find("info outgoing 2: sent to 5551230002");
    const auto longSent = ended.err.find("info outgoing 1: sent to 5551230002");
    EXPECT_LT(warned, shortSent) << ended.err;
    EXPECT_LT(shortSent, longSent) << ended.err;
    EXPECT_NE(longSent, std::string::npos) << ended.err;
}

TEST_F(ServeTest, StatusShowsWhatTheGatewayHeardAndSignalIsAnsweredFromIt) {
    StartNetwork();
    auto serve = StartServe({"--log-level", "warning"});
    std::vector<QJsonObject> status;
    ASSERT_TRUE(WaitFor([&] {
        status = Listed("status");
        return status.size() == 1 && status[0]["signal"].isDouble();
    }));
    const QJsonObject& gateway = status[0];
    EXPECT_TRUE(gateway["modem"].toString().endsWith(Port(net->First())));
    EXPECT_EQ(gateway["state"], "serving");
    EXPECT_EQ(gateway["signal"], 21);
    EXPECT_EQ(gateway["registration"], "registered");
    EXPECT_EQ(gateway["manufacturer"], "Telvara Wireless");
    EXPECT_GT(gateway["storage_total"].toInt(), 0);
    EXPECT_EQ(gateway["queued"], 0);
    EXPECT_TRUE(gateway["last_error"].isNull());
    // the port is serve's: its signal comes from the store, said so
    const Ran signal = Telvara(OnGateway({"signal"}));
    EXPECT_EQ(signal.status, 0) << signal.err;
    EXPECT_EQ(signal.out, "signal\t21\n");
    EXPECT_NE(signal.err.find("is held by telvara serve (pid "), std::string::npos) << signal.err;
    const Ran info = Telvara(OnGateway({"info"}));
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("manufacturer\tTelvara"), std::string::npos) << info.out;
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.err, "") << "--log-level warning leaves the info lines out";
    const Ran plain = Telvara({"--store", store, "status"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("\tstopped\t"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("\t21\tregistered\t"), std::string::npos) << plain.out;
}

}  // namespace

namespace {

// A file of the PIN, 0600 unless told.
QString PinFile(const QTemporaryDir& dir, const char* pin, QFileDevice::Permissions mode =
                                                               QFile::ReadOwner | QFile::WriteOwner) {
    const QString path = dir.path() + "/pin";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(pin) + "\n");
    file.close();
    file.setPermissions(mode);
    return path;
}

TEST_F(ServeTest, ThePinOfItsFileIsEnteredOnceWhenTheSimAsksAndAWrongOneNeverAgain) {
    ModemSimOptions locked;
    locked.profileText = "pin 2468\n";
    StartNetwork(locked);
    const auto pinEntries = [&] { return Count(net->First().ReceivedCommands(), "AT+CPIN="); };

    // not private: refused before the SIM is given anything
    const Ran open = Telvara(OnGateway({"serve", "--pin-file",
                                        PinFile(dir, "2468", QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ReadOther)}));
    EXPECT_EQ(open.status, 1);
    EXPECT_NE(open.err.find("may be read by others"), std::string::npos) << open.err;
    EXPECT_EQ(pinEntries(), 0);

    // right: entered once, then it serves
    auto serve = StartServe({"--pin-file", PinFile(dir, "2468")});
    ASSERT_TRUE(serve->Running());
    ASSERT_EQ(OnPhone({"send", "5551230001", "after the PIN"}).status, 0);
    EXPECT_TRUE(WaitFor([&] { return Listed("inbox").size() == 1; }));
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("info the SIM took the PIN of "), std::string::npos) << ended.err;
    EXPECT_EQ(pinEntries(), 1);
    EXPECT_EQ(ended.err.find("2468"), std::string::npos) << "the PIN is never shown";

    // wrong, on a SIM that asks anew: entered once, serve ends with the tries left; started
    // again (as systemd restarts it), it gives none
    net.reset();
    StartNetwork(locked);
    const Ran wrong = Telvara(OnGateway({"serve", "--pin-file", PinFile(dir, "1111")}));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("error the SIM refused the PIN of "), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("2 tries left"), std::string::npos) << wrong.err;
    const Ran again = Telvara(OnGateway({"serve", "--pin-file", PinFile(dir, "1111")}));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("a wrong PIN was given before, so serve gives none"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(pinEntries(), 1);
}

TEST_F(ServeTest, SighupReadsTheConfigurationAgainAndServeGoesOn) {
    StartNetwork();
    const QString config = dir.path() + "/serve.conf";
    const auto write = [&](const QByteArray& text) {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    write("retries = 1\n");
    auto serve = StartServe({"--config", config});
    write("deny = 555\nparts-wait = 5\n");
    ASSERT_TRUE(serve->Signal(SIGHUP));
    ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", "denied now"}).status, 0);
    EXPECT_TRUE(WaitFor([&] {
        const auto out = Listed("outbox");
        return out.size() == 1 && out[0]["state"] == "failed";
    }));
    EXPECT_TRUE(serve->Running()) << "SIGHUP does not end serve";
    EXPECT_NE(Listed("outbox")[0]["error"].toString().indexOf("refused (--deny)"), -1);
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("info read " + config.toStdString() + " again"), std::string::npos)
        << ended.err;
    EXPECT_NE(ended.err.find("parts-wait changed in " + config.toStdString() +
                             ": that takes effect when serve starts again"),
              std::string::npos)
        << ended.err;
}

}  // namespace
