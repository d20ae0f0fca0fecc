// The events that the faces on the store tell, each written with the change it tells, and
// requests that a client may repeat, queued once; on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "event_body.h"
#include "store_fixture.h"
#include "store_schema.h"

namespace {

// Drives a store through keeping, queueing, claiming, finishing and reporting messages, then reads
// its events back to check what was told and in which order. In these tests a message is queued,
// claimed for modem A and only then finished, and the ids handed out along the way tie reports,
// webhooks and events to it. Other tests take the events table away to see changes undone, repeat
// client requests under one key, and build version 1 tables by hand to see them upgraded. Every
// test runs once with the parameter false for SQLite and once with true for PostgreSQL.
class Events : public StoreFixture {
protected:
    // A failed read is recorded as a test failure and gives an empty list, so callers check the
    // size or use at() before they rely on an entry.
    std::vector<StoredEvent> All() {
        const auto events = store->EventsAfter(0, 1000);
        EXPECT_TRUE(events) << store->Error();
        return events ? *events : std::vector<StoredEvent>{};
    }
    // Data that is not a JSON object comes out as an empty object, whose missing fields read as 0
    // or an empty string, so it shows up as a failed comparison and not as a crash.
    static QJsonObject Data(const StoredEvent& event) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(event.data)).object();
    }
};

// The text goes beyond ASCII on purpose: comparing it after the trip through the event's JSON also
// checks that its UTF-8 survives.
const ReceivedRecord kMessage{"host:/dev/ttyUSB0", "+15551230002", "2026-12-24T10:00:00+01:00",
                              "Grüße 👋, two parts", 2, "3,4", ""};

// Queueing, claiming, retrying, going back to the queue and repeating a record must all stay
// silent, so the many calls below leave just five events.
TEST_P(Events, EachChangeTellsOneEventWithTheRecordAsItBecame) {
    long long received = 0;
    bool handed = false;
    ASSERT_EQ(store->KeepReceived(kMessage, received, handed), Keeping::New);
    ASSERT_EQ(store->KeepReceived(kMessage, received, handed), Keeping::Repeat);
    const auto sent = store->Queue("+15551230003", "to go", "", true, 1);
    const auto lost = store->Queue("+15551230004", "cut short", "", false);
    // One claim takes one message, so two are needed before both are being sent.
    ASSERT_TRUE(store->Claim("A") && store->Claim("A"));
    const std::vector<std::optional<int>> references{42};
    ASSERT_TRUE(store->Finish(*sent, kSent, {}, &references));
    // The first message is already finished, so the second is the only one A still holds, and the
    // only one to become unknown.
    ASSERT_EQ(store->MarkInterrupted("A"), std::vector<long long>{*lost});
    ASSERT_TRUE(store->Retry(*lost));
    ASSERT_TRUE(store->Claim("A"));
    ASSERT_TRUE(store->Finish(*lost, kQueued)) << "back in the queue: no event";
    // Carries the modem, reference 42 and recipient of the finished send, along with that
    // message's id.
    const ReportRecord delivered{"A", 42, "+15551230003", "delivered", 0, "2026-12-24T10:01:00Z",
                                 *sent};
    ASSERT_TRUE(store->KeepReport(delivered)) << store->Error();
    ASSERT_TRUE(store->KeepReport(delivered)) << "read again after a crash: told once";
    // Same message and reference, but another status and tpStatus: this counts as a new report,
    // not a repeat, and is told as a plain report event.
    ReportRecord pending = delivered;
    pending.status = "pending";
    pending.tpStatus = 0x20;
    ASSERT_TRUE(store->KeepReport(pending));

    const auto events = All();
    std::vector<std::string> types;
    for (const auto& event : events) types.push_back(event.type);
    EXPECT_EQ(types, (std::vector<std::string>{kEventReceived, kEventSent, kEventUnknown,
                                               kEventDelivered, kEventReport}));
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(Data(events[0])["text"].toString().toStdString(), kMessage.text);
    // The repeated KeepReceived was given the same variable, so it must leave there the id of the
    // row first kept.
    EXPECT_EQ(Data(events[0])["id"].toInteger(), received);
    EXPECT_EQ(Data(events[1])["references"].toArray().at(0).toInt(), 42);
    EXPECT_EQ(Data(events[1])["state"].toString(), "sent");
    EXPECT_EQ(Data(events[1])["parts"].toInt(), 1);
    EXPECT_EQ(Data(events[2])["id"].toInteger(), *lost);
    EXPECT_EQ(Data(events[3])["message_id"].toInteger(), *sent);
    EXPECT_EQ(Data(events[4])["tp_status"].toInt(), 0x20);
    // EventsAfter leaves out the id it is given: after the fourth of five events only the fifth
    // remains.
    EXPECT_EQ(store->EventsAfter(events[3].id, 10)->size(), 1u);
}

// A gateway may send a message and tell so before its report URL is kept: the URL takes the
// events from before the message was queued.
TEST_P(Events, AReportUrlKeptAfterItsMessageWentTakesItsEvents) {
    // Taken before the message is queued, as this is the point from which the webhook below picks
    // up events. The assertion asks for an answer, not for an id above zero.
    const auto before = store->LastEventId();
    ASSERT_TRUE(before) << store->Error();
    const auto id = store->Queue("+15551230003", "to go", "", true, 1);
    ASSERT_TRUE(id && store->Claim("A"));
    const std::vector<std::optional<int>> references{7};
    ASSERT_TRUE(store->Finish(*id, kSent, {}, &references));
    // By now the sent event is already stored. The hook is limited to that event type and to this
    // message, and FanOut then turns the match into a delivery.
    const auto hook =
        store->AddWebhook("http://127.0.0.1:9/dlr", "message.sent", {}, *id, 31, *before);
    ASSERT_TRUE(hook) << store->Error();
    ASSERT_TRUE(store->FanOut(100)) << store->Error();
    const auto deliveries = store->Deliveries(*hook, 10);
    ASSERT_TRUE(deliveries) << store->Error();
    EXPECT_EQ(deliveries->size(), 1u) << "the message's sent event is told to its URL";
}

// The claim comes before the tables are dropped, so the message is in the sending state that a
// failed Finish has to leave in place.
TEST_P(Events, AChangeWhoseEventCannotBeKeptIsNotMade) {
    const auto id = store->Queue("+15551230003", "to go", "", false);
    ASSERT_TRUE(store->Claim("A"));
    ASSERT_TRUE(Execute({"DROP TABLE deliveries", "DROP TABLE events"}));
    EXPECT_FALSE(store->Finish(*id, kSent));
    EXPECT_EQ(store->Outgoing(*id)->state, kSending) << "rolled back with its event";
    long long received = 0;
    bool handed = false;
    EXPECT_EQ(store->KeepReceived(kMessage, received, handed), Keeping::Failed);
    EXPECT_TRUE(store->Received()->empty());
}

TEST_P(Events, TheBodyIsTheEventWithItsData) {
    long long received = 0;
    bool handed = false;
    ASSERT_EQ(store->KeepReceived(kMessage, received, handed), Keeping::New);
    const StoredEvent event = All().at(0);
    const QByteArray body = EventBody(event);
    EXPECT_EQ(body, EventBody(event)) << "the same bytes each time";
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // QJsonObject gives its keys sorted, so the expected list is alphabetical, and an added or
    // missing key fails here.
    EXPECT_EQ(object.keys(), (QStringList{"created_at", "data", "id", "type"}));
    EXPECT_EQ(object["id"].toInteger(), event.id);
    EXPECT_EQ(object["type"].toString(), "message.received");
    EXPECT_EQ(object["created_at"].toString().toStdString(), event.createdAt);
    EXPECT_EQ(object["data"].toObject()["from"].toString(), "+15551230002");
}

// The three strings are the client, its key and the body: the same three are a repeat, a changed
// body under the same client and key is a conflict.
TEST_P(Events, ARepeatedRequestIsQueuedOnceAndAnsweredAsTheFirstTime) {
    OutgoingRecord message;
    message.to = "+15551230003";
    message.text = "Grüße";
    message.parts = 1;
    // The answer holds the new row's id, so equal answers point to the same queued message.
    const auto answerOf = [](long long id) { return "queued " + std::to_string(id); };
    std::string first, again, other;
    ASSERT_EQ(store->QueueOnce({"shop", "k1", "body-a"}, message, answerOf, first), Once::Done)
        << store->Error();
    EXPECT_EQ(store->QueueOnce({"shop", "k1", "body-a"}, message, answerOf, again), Once::Repeat);
    EXPECT_EQ(again, first);
    EXPECT_EQ(store->QueueOnce({"shop", "k1", "body-b"}, message, answerOf, other),
              Once::Conflict);
    EXPECT_EQ(store->QueueOnce({"pager", "k1", "body-a"}, message, answerOf, other), Once::Done)
        << "another client's key is its own";
    EXPECT_NE(other, first);
    // Five calls are not five messages: of the four so far, the repeat and the conflict added no
    // row.
    EXPECT_EQ(store->Outbox()->size(), 2u);
    EXPECT_EQ(store->Outbox()->front().parts, 1);
    // a day later the key is forgotten
    ASSERT_TRUE(Execute({"UPDATE idempotency SET created_at = '2000-01-01T00:00:00.000Z'"}));
    // The body that conflicted above is now accepted, since the key's record was dated back to
    // 2000, and a third message is queued.
    EXPECT_EQ(store->QueueOnce({"shop", "k1", "body-b"}, message, answerOf, other), Once::Done);
    EXPECT_EQ(store->Outbox()->size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(SqliteAndPostgres, Events, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

// A store that an older telvara made, with its rows, brought up to this version in place.
class Upgrade : public StoreFixture {
    // Keeps the fixture from opening the store first, so that the test can lay down the old tables
    // before the open that upgrades them.
    bool OpenFirst() const override { return false; }
};

TEST_P(Upgrade, AnOlderStoreKeepsItsRowsAndGainsTheNewTables) {
    if (!GetParam()) {  // the file and its folder, private, as the store makes them
        // This store is not assigned to the member; it is opened for the file alone, and the
        // tables it makes are dropped below.
        ASSERT_TRUE(Open()) << error;
    }
    // The id column is the one part of the SQL that differs between the two databases.
    const std::string id = GetParam() ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    // Reports are dropped before outgoing, which they reference. Version 1 has no events table and
    // no parts column in outgoing, which the checks after the upgrade depend on.
    ASSERT_TRUE(Execute({
        "DROP TABLE IF EXISTS concatenation_references", "DROP TABLE IF EXISTS modem_paths",
        "DROP TABLE IF EXISTS mqtt_channels",
        "DROP TABLE IF EXISTS deliveries", "DROP TABLE IF EXISTS webhooks",
        "DROP TABLE IF EXISTS idempotency", "DROP TABLE IF EXISTS http_keys",
        "DROP TABLE IF EXISTS events", "DROP TABLE IF EXISTS reports",
        "DROP TABLE IF EXISTS outgoing", "DROP TABLE IF EXISTS received",
        "DROP TABLE IF EXISTS gateways", "DROP TABLE IF EXISTS telvara_store",
        // version 1, as it was made
        "CREATE TABLE telvara_store (version INTEGER NOT NULL)",
        "INSERT INTO telvara_store (version) VALUES (1)",
        "CREATE TABLE received (id " + id + ", modem TEXT NOT NULL, sender TEXT NOT NULL,"
        " sent_time TEXT NOT NULL, text TEXT NOT NULL, parts INTEGER NOT NULL, indexes TEXT NOT"
        " NULL, missing TEXT NOT NULL, received_at TEXT NOT NULL, handed INTEGER NOT NULL"
        " DEFAULT 0, message_key TEXT NOT NULL UNIQUE)",
        "CREATE TABLE outgoing (id " + id + ", recipient TEXT NOT NULL, text TEXT NOT NULL,"
        " state TEXT NOT NULL, for_modem TEXT, sent_by TEXT, part_references TEXT NOT NULL"
        " DEFAULT '', tries INTEGER NOT NULL DEFAULT 0, error TEXT NOT NULL DEFAULT '', report"
        " INTEGER NOT NULL DEFAULT 0, queued_at TEXT NOT NULL, claimed_at TEXT, finished_at TEXT)",
        "CREATE INDEX outgoing_state ON outgoing (state, id)",
        "CREATE TABLE reports (id " + id + ", outgoing_id BIGINT REFERENCES outgoing (id),"
        " modem TEXT NOT NULL, reference INTEGER NOT NULL, recipient TEXT NOT NULL, status TEXT"
        " NOT NULL, tp_status INTEGER NOT NULL, discharge_time TEXT NOT NULL, received_at TEXT"
        " NOT NULL, report_key TEXT NOT NULL UNIQUE)",
        "CREATE TABLE gateways (modem TEXT PRIMARY KEY, host TEXT NOT NULL, pid INTEGER NOT NULL,"
        " started_at TEXT NOT NULL, seen_at TEXT NOT NULL)",
        "INSERT INTO outgoing (recipient, text, state, queued_at) VALUES"
        " ('+15551230003', 'from before', 'queued', '2026-12-01T00:00:00.000Z')",
    }));
    // An assignment, not a comparison: this open finds version 1 and upgrades it.
    ASSERT_TRUE(store = Open()) << error;
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    const auto before = store->Outbox();
    ASSERT_TRUE(before && before->size() == 1u) << store->Error();
    EXPECT_EQ(before->front().text, "from before");
    EXPECT_EQ(before->front().parts, 0) << "not known for a message queued before";
    ASSERT_TRUE(store->Claim("A"));
    ASSERT_TRUE(store->Finish(before->front().id, kSent)) << store->Error();
    // Finishing the old message tells one event, which shows that the new table works and that the
    // upgrade itself told none.
    EXPECT_EQ(store->EventsAfter(0, 10)->size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SqliteAndPostgres, Upgrade, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
