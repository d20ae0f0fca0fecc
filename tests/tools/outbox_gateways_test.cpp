// The outbox and the gateways that send it: a message that a gateway left `sending` when it
// died becomes `unknown` once its heartbeat is older than its limit, and may then be retried.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "serve_runs.h"

namespace {

using namespace serve_test;

// Queues two messages with the command line tool, writes gateway rows straight into its SQLite
// store, and runs the tool again to see what it makes of them. The messages get ids 1 and 2 in the
// order they are queued, and each test has a temporary store of its own. The sends must come
// before the direct writes, as the tool makes the tables they use.
class OutboxGateways : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = dir.path() + "/store.sqlite";
        for (const char* text : {"to a dead one", "to a live one"})
            ASSERT_EQ(Telvara({"--store", store, "send", "--queue", "5551230002", text}).status, 0);
        auto database = QSqlDatabase::addDatabase("QSQLITE", "gateways");
        database.setDatabaseName(store);
        ASSERT_TRUE(database.open());
    }
    // Qt keeps connections by name for the whole process, so the name is freed for the next test.
    // No query or database object may outlive its function, or the connection would still be in
    // use here.
    void TearDown() override { QSqlDatabase::removeDatabase("gateways"); }

    // `modem` took message `id` and said it runs `seconds` ago.
    void TakenBy(int id, const QString& modem, int seconds) {
        QSqlQuery query(QSqlDatabase::database("gateways"));
        const QString seen =
            QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs);
        ASSERT_TRUE(query.exec("INSERT INTO gateways (modem, host, pid, started_at, seen_at) "
                               "VALUES ('" + modem + "', 'h', 1, '" + seen + "', '" + seen + "')"));
        // The modem name in sent_by ties the message to the gateway row, whose seen_at tells
        // whether it still runs.
        ASSERT_TRUE(query.exec("UPDATE outgoing SET state = 'sending', sent_by = '" + modem +
                               "' WHERE id = " + QString::number(id)));
    }
    // An id that is not listed gives an empty string, which matches no state and fails the
    // comparison.
    QString State(int id) const {
        for (const auto& m : JsonLines(Telvara({"--store", store, "outbox", "--json"}).out))
            if (m["id"].toInt() == id)
                return m["state"].toString();
        return {};
    }

    QTemporaryDir dir;
    QString store;
};

TEST_F(OutboxGateways, ADeadGatewaysSendingMessageBecomesUnknownAndCanBeRetried) {
    // A heartbeat 60 seconds old is past the limit, one 2 seconds old is within it.
    TakenBy(1, "far:/dev/ttyUSB7", 60);
    TakenBy(2, "near:/dev/ttyUSB0", 2);
    const Ran outbox = Telvara({"--store", store, "outbox"});
    EXPECT_EQ(outbox.status, 0);
    // The change is told on the error stream, though the command itself succeeds with status 0.
    EXPECT_NE(outbox.err.find("outgoing message 1 was being sent by far:/dev/ttyUSB7"),
              std::string::npos)
        << outbox.err;
    EXPECT_EQ(outbox.err.find("outgoing message 2"), std::string::npos) << "its gateway runs";
    EXPECT_EQ(State(1), "unknown");
    EXPECT_EQ(State(2), "sending");
    EXPECT_EQ(Telvara({"--store", store, "outbox", "--retry", "1"}).status, 0);
    EXPECT_EQ(State(1), "queued");
    EXPECT_EQ(Telvara({"--store", store, "outbox", "--retry", "2"}).status, 1)
        << "a message its live gateway sends is not taken from it";
}

}  // namespace
