// serve on a modem that leaves answers out: a send it never answers, a storage query it never
// answers, a storage of more than 255, and the reports that come of them.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

#include "modem_sim_process.h"
#include "serve_runs.h"
#include "stored_on_modem.h"

namespace {

using namespace serve_test;
using stored_on_modem::StoredCase;

class ServeUnanswered : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = dir.path() + "/store.sqlite";
        QSqlDatabase::addDatabase("QSQLITE", "unanswered").setDatabaseName(store);
    }
    void TearDown() override { QSqlDatabase::removeDatabase("unanswered"); }
    void StartNetwork(ModemSimOptions gateway) {
        net = std::make_unique<ModemSimNetwork>("5551230001", "5551230002", 1, 2, gateway);
        ASSERT_TRUE(net->Started()) << net->Error();
    }
    QString Port(ModemSim& sim) const { return QString::fromStdString(sim.LinkPath()); }
    std::unique_ptr<Serve> StartServe() {
        auto serve = std::make_unique<Serve>(
            QStringList{"--store", store, "--port", Port(net->First()), "--timeout", "1", "serve"});
        EXPECT_TRUE(net->First().WaitForCommand("AT+CNMI=", std::chrono::seconds(20)));
        return serve;
    }
    void Queue(const QStringList& args) {
        const Ran queued = Telvara(QStringList{"--store", store, "send", "--queue"} + args);
        ASSERT_EQ(queued.status, 0) << queued.err;
    }
    std::vector<QJsonObject> Listed(const char* what) const {
        return JsonLines(Telvara({"--store", store, what, "--json"}).out);
    }
    std::vector<std::string> States() const {
        std::vector<std::string> states;
        for (const auto& message : Listed("outbox"))
            states.push_back(message["state"].toString().toStdString());
        return states;
    }
    // Every message queued has its end: none queued or sending.
    bool Settled() const {
        const auto states = States();
        return !states.empty() && std::none_of(states.begin(), states.end(), [](const auto& s) {
            return s == "queued" || s == "sending";
        });
    }
    std::vector<std::string> PhoneTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : JsonLines(
                 Telvara({"--port", Port(net->Second()), "--timeout", "2", "list", "--json"}).out))
            texts.push_back(message["text"].toString().toStdString());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    QTemporaryDir dir;
    QString store;
    std::unique_ptr<ModemSimNetwork> net;
};

// No reference and no OK after the text: the message may have gone (it did), so it is
// unknown, said on stderr, not failed; serve goes on with the next.
TEST_F(ServeUnanswered, ASendWithNoAnswerIsUnknownAndTheNextGoes) {
    ModemSimOptions gateway;
    gateway.extraArgs = {"--unanswered-text", "1"};
    StartNetwork(gateway);
    Queue({"5551230002", "maybe gone"});
    Queue({"5551230002", "surely gone"});
    auto serve = StartServe();
    EXPECT_TRUE(WaitFor([&] { return Settled(); }));
    EXPECT_EQ(States(), (std::vector<std::string>{"unknown", "sent"}));
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("the modem did not answer the send of the message, so it may have "
                             "gone out"),
              std::string::npos)
        << ended.err;
    EXPECT_EQ(Listed("outbox")[0]["error"].toString().toStdString().find("not sent"),
              std::string::npos);
    EXPECT_EQ(PhoneTexts(), (std::vector<std::string>{"maybe gone", "surely gone"}));
}

// A report that matches nothing (its message's send was never answered, so its reference is
// not known), after one that matched: kept about no message, not about the one before.
TEST_F(ServeUnanswered, AReportMatchingNothingAfterOneThatMatchedIsAboutNoMessage) {
    ModemSimOptions gateway;
    gateway.extraArgs = {"--unanswered-text", "2"};
    StartNetwork(gateway);
    Queue({"--report", "5551230002", "answered"});
    Queue({"--report", "5551230002", "unanswered"});
    auto serve = StartServe();
    const auto reports = [&] {
        std::vector<std::string> about;
        QSqlQuery query(QSqlDatabase::database("unanswered"));
        if (!query.exec("SELECT outgoing_id FROM reports ORDER BY id"))
            return about;
        while (query.next())
            about.push_back(query.value(0).isNull() ? "none"
                                                    : query.value(0).toString().toStdString());
        return about;
    };
    EXPECT_TRUE(WaitFor([&] { return reports().size() == 2 && Settled(); }))
        << ::testing::PrintToString(reports());
    EXPECT_EQ(States(), (std::vector<std::string>{"sent", "unknown"}));
    EXPECT_EQ(serve->Stop().status, 0);
    EXPECT_EQ(reports(), (std::vector<std::string>{"1", "none"}));
}

// The catch-up at start takes every stored message, whatever AT+CPMS? says or does not say.
class ServeCatchUp : public ServeUnanswered, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(ServeCatchUp, TakesEveryStoredMessage) {
    ModemSimOptions gateway;
    gateway.profileText = GetParam().profile;
    gateway.messages = stored_on_modem::MessageFile(GetParam().stored);
    gateway.extraArgs = GetParam().faults;
    StartNetwork(gateway);
    auto serve = StartServe();
    // The catch-up keeps and deletes what it listed, then looks for reports stored in SR; what
    // is left of a listing cut at its bound comes with the next listing, a few seconds later.
    EXPECT_TRUE(net->First().WaitForCommand("AT+CPMS=?", std::chrono::seconds(30)));
    WaitFor([&] { return Listed("inbox").size() >= static_cast<std::size_t>(GetParam().stored); },
            std::chrono::seconds(15));
    const Ran ended = serve->Stop();
    EXPECT_EQ(ended.status, 0) << ended.err;
    std::vector<std::string> texts;
    for (const auto& message : Listed("inbox"))
        texts.push_back(message["text"].toString().toStdString());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, stored_on_modem::Texts(GetParam().stored)) << ended.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ServeCatchUp,
                         ::testing::ValuesIn(stored_on_modem::EveryEntryCases()),
                         stored_on_modem::CaseName);

}  // namespace
