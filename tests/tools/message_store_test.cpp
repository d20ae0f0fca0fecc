// The gateway's store on SQLite and on a throwaway PostgreSQL: each message received kept once,
// each message to send taken by one gateway, marked before it goes, unknown after a crash.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "message_store.h"
#include "store_fixture.h"
#include "store_schema.h"

namespace {

class Store : public StoreFixture {};

const ReceivedRecord kMessage{"host:/dev/ttyUSB0", "+15551230002", "2026-12-24T10:00:00+01:00",
                              "Grüße, two parts", 2, "3,4", ""};

TEST_P(Store, AMessageKeptTwiceIsOneRow) {
    long long first = 0, again = 0;
    bool handed = true;
    EXPECT_EQ(store->KeepReceived(kMessage, first, handed), Keeping::New);
    EXPECT_FALSE(handed);
    ASSERT_TRUE(store->MarkHanded(first));
    // serve died before the delete: the same message read again at its indexes
    EXPECT_EQ(store->KeepReceived(kMessage, again, handed), Keeping::Repeat);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(handed);
    // a message with another time stamp at the same indexes is another message
    ReceivedRecord later = kMessage;
    later.time = "2026-12-24T10:05:00+01:00";
    EXPECT_EQ(store->KeepReceived(later, again, handed), Keeping::New);
    const auto rows = store->Received();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].message.text, "Grüße, two parts");
    EXPECT_EQ((*rows)[0].message.indexes, "3,4");
}

TEST_P(Store, AQueuedMessageIsTakenOnceAndMarkedBeforeItGoes) {
    const auto any = store->Queue("+15551230002", "to any", "", false);
    const auto mine = store->Queue("+15551230003", "for modem B", "B", true);
    ASSERT_TRUE(any && mine) << store->Error();
    EXPECT_FALSE(store->Claim("A") && store->Claim("A")) << "A takes one, and not B's";
    const auto other = store->Outgoing(*any);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->state, kSending);
    EXPECT_EQ(other->sentBy, "A");
    EXPECT_EQ(other->tries, 1);
    const auto b = store->Claim("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->id, *mine);
    EXPECT_TRUE(b->report);
    EXPECT_FALSE(store->Claim("B"));
    ASSERT_TRUE(store->SetReferences(*mine, {12, std::nullopt}));
    ASSERT_TRUE(store->Finish(*mine, kSent));
    const auto sent = store->Outgoing(*mine);
    EXPECT_EQ(sent->state, kSent);
    EXPECT_EQ(sent->references, (std::vector<std::optional<int>>{12, std::nullopt}));
    const auto found = store->SentWithReference("B", 12, "15551230003");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first.id, *mine);
    EXPECT_EQ(found->second, 1);
}

// A report names its message by reference and recipient: two recipients that share their last
// four digits are two, in national or international form; a report that fits no message sent
// is kept all the same, about no message.
TEST_P(Store, AReportIsMatchedOnEnoughOfTheNumberOrKeptAboutNone) {
    const auto sentTo = [&](const std::string& to, int reference) {
        const auto id = store->Queue(to, "report me", "", true);
        EXPECT_TRUE(id && store->Claim("A")) << store->Error();
        const std::vector<std::optional<int>> references{reference};
        EXPECT_TRUE(store->Finish(*id, kSent, {}, &references)) << store->Error();
        return *id;
    };
    const long long first = sentTo("+15559990002", 7);
    const long long later = sentTo("+15551230002", 7);
    EXPECT_EQ(store->SentWithReference("A", 7, "15559990002")->first.id, first);
    EXPECT_EQ(store->SentWithReference("A", 7, "+15551230002")->first.id, later);
    EXPECT_FALSE(store->SentWithReference("A", 7, "+15554440002"));
    EXPECT_FALSE(store->SentWithReference("A", 8, "+15551230002"));
    EXPECT_FALSE(store->SentWithReference("B", 7, "+15551230002")) << "another modem's";

    ASSERT_TRUE(store->KeepReport({"A", 8, "+15551230002", "delivered", 0, "2026-12-24T10:00:00Z",
                                   std::nullopt}))
        << store->Error();
    const auto events = store->EventsAfter(0, 10);
    ASSERT_TRUE(events && !events->empty()) << store->Error();
    EXPECT_NE(events->back().data.find("\"message_id\":null"), std::string::npos)
        << events->back().data;
}

TEST_P(Store, ASendCutShortBecomesUnknownAndGoesAgainOnlyWhenAskedFor) {
    const auto id = store->Queue("+15551230002", "cut short", "", false);
    ASSERT_TRUE(store->Claim("A"));
    // the gateway of A died here; B's sends are not A's
    EXPECT_EQ(store->MarkInterrupted("B"), std::vector<long long>{});
    EXPECT_EQ(store->MarkInterrupted("A"), std::vector<long long>{*id});
    EXPECT_EQ(store->Outgoing(*id)->state, kUnknown);
    EXPECT_FALSE(store->Claim("A"));
    EXPECT_FALSE(store->Retry(*id + 1));
    ASSERT_TRUE(store->Retry(*id)) << store->Error();
    const auto again = store->Claim("A");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->tries, 2);
    EXPECT_FALSE(store->Retry(*id)) << "a message being sent is not queued again";
}

TEST_P(Store, AMessageIsTakenBackOnlyWhileNoGatewayHasIt) {
    const auto waiting = store->Queue("+15551230002", "waiting", "A", false);
    const auto taken = store->Queue("+15551230002", "taken", "B", false);
    ASSERT_TRUE(store->Claim("B"));
    EXPECT_TRUE(store->Withdraw(*waiting, "the gateway of A stopped"));
    EXPECT_FALSE(store->Withdraw(*taken, "too late"));
    EXPECT_EQ(store->Outgoing(*waiting)->state, kFailed);
    EXPECT_EQ(store->Outgoing(*waiting)->error, "the gateway of A stopped");
    EXPECT_FALSE(store->Claim("A"));
    EXPECT_EQ(store->Outgoing(*taken)->state, kSending);
}

TEST_P(Store, AGatewaySaysItServes) {
    EXPECT_FALSE(store->Serving("A", 15));
    ASSERT_TRUE(store->Beat("A")) << store->Error();
    EXPECT_TRUE(store->Serving("A", 15));
    EXPECT_FALSE(store->Serving("B", 15));
    ASSERT_TRUE(store->Leave("A"));
    EXPECT_FALSE(store->Serving("A", 15));
}

// A gateway on another host, killed without leaving, is gone once its last beat is older than
// the limit.
TEST_P(Store, AGatewayThatStoppedBeatingIsGone) {
    ASSERT_TRUE(store->Beat("A")) << store->Error();
    const auto seenAgo = [&](int seconds) {
        const QString at =
            QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs);
        return Execute({"UPDATE gateways SET host = 'elsewhere', seen_at = '" +
                        at.toStdString() + "'"});
    };
    ASSERT_TRUE(seenAgo(12));
    EXPECT_TRUE(store->Serving("A", 15));
    ASSERT_TRUE(seenAgo(16));
    EXPECT_FALSE(store->Serving("A", 15));
    ASSERT_TRUE(store->Beat("A"));
    EXPECT_TRUE(store->Serving("A", 15)) << "beating again";
}

TEST_P(Store, AMessageRefusedForNowWaitsForItsTimeWhileOthersGo) {
    const auto refused = store->Queue("+15551230002", "refused for now", "", false);
    ASSERT_TRUE(store->Claim("A"));
    const auto next = store->Postpone(*refused, "+CMS ERROR: 332", std::chrono::hours(1));
    ASSERT_TRUE(next) << store->Error();
    const auto later = store->Queue("+15551230003", "arrived meanwhile", "", false);
    const auto taken = store->Claim("A");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, *later) << "the refused one waits for its time, the next one goes";
    EXPECT_FALSE(store->Claim("A"));
    const auto waiting = store->Outgoing(*refused);
    EXPECT_EQ(waiting->state, kQueued);
    EXPECT_EQ(waiting->nextTryAt, *next);
    EXPECT_EQ(waiting->error, "+CMS ERROR: 332");
    ASSERT_TRUE(store->Postpone(*refused, "+CMS ERROR: 332", std::chrono::milliseconds(0)));
    const auto again = store->Claim("A");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->tries, 2);
    EXPECT_TRUE(again->nextTryAt.empty());
}

// The rest of a long message whose first parts went: its parts' references and concatenation
// reference stay with it, and only the modem that sent those parts takes it again; a retry by
// hand (outbox --retry) starts it afresh.
TEST_P(Store, TheRestOfALongMessageWaitsForTheModemThatSentItsFirstParts) {
    const auto id = store->Queue("+15551230002", "three parts", "", false, 3);
    ASSERT_TRUE(store->Claim("A"));
    const std::vector<std::optional<int>> went{41};
    ASSERT_TRUE(store->PostponeRest(*id, "part 2/3: refused", std::chrono::milliseconds(0), went,
                                    77))
        << store->Error();
    EXPECT_FALSE(store->Claim("B")) << "another modem's parts would not join these";
    const auto again = store->Claim("A");
    ASSERT_TRUE(again) << store->Error();
    EXPECT_EQ(again->references, went);
    EXPECT_EQ(again->concatenation, std::optional<int>(77));
    ASSERT_TRUE(store->Finish(*id, kFailed, "part 2/3 was not sent"));
    ASSERT_TRUE(store->Retry(*id)) << store->Error();
    const auto afresh = store->Claim("B");
    ASSERT_TRUE(afresh) << store->Error();
    EXPECT_FALSE(afresh->concatenation);
    EXPECT_TRUE(afresh->references.empty());
}

TEST_P(Store, EveryGatewayIsReadWithWhatItLastHeard) {
    ASSERT_TRUE(store->Beat("host:/dev/ttyUSB0") && store->Beat("host:/dev/ttyUSB1"));
    GatewayModemStatus heard;
    heard.signal = 21;
    heard.registration = "registered";
    heard.storageUsed = 3;
    heard.storageTotal = 30;
    heard.manufacturer = "Telvara";
    heard.model = "Simulated GSM Modem";
    ASSERT_TRUE(store->KeepGatewayStatus("host:/dev/ttyUSB0", heard)) << store->Error();
    ASSERT_TRUE(store->KeepGatewayError("host:/dev/ttyUSB0", "the modem went away"));
    ASSERT_TRUE(store->Leave("host:/dev/ttyUSB1"));
    auto gateways = store->Gateways();
    ASSERT_TRUE(gateways) << store->Error();
    ASSERT_EQ(gateways->size(), 2u) << "one that ended is still shown";
    const GatewayRecord& first = (*gateways)[0];
    EXPECT_EQ(first.modem, "host:/dev/ttyUSB0");
    EXPECT_TRUE(first.holding);
    EXPECT_EQ(first.pid, getpid());
    EXPECT_EQ(first.status.signal, 21);
    EXPECT_EQ(first.status.registration, "registered");
    EXPECT_EQ(first.status.storageUsed, 3);
    EXPECT_EQ(first.status.storageTotal, 30);
    EXPECT_EQ(first.status.model, "Simulated GSM Modem");
    EXPECT_EQ(first.lastError, "the modem went away");
    EXPECT_FALSE(first.statusAt.empty() || first.lastErrorAt.empty());
    EXPECT_FALSE((*gateways)[1].holding);
    EXPECT_FALSE((*gateways)[1].status.signal) << "nothing heard is null";
    EXPECT_FALSE(store->Serving("host:/dev/ttyUSB1", 15));
    ASSERT_TRUE(store->Beat("host:/dev/ttyUSB1"));
    EXPECT_TRUE(store->Serving("host:/dev/ttyUSB1", 15)) << "a serve started again holds it";
}

TEST_P(Store, AGatewaysDayIsCounted) {
    const std::string modem = "host:/dev/ttyUSB0";
    const auto sent = store->Queue("+15551230002", "sent", "", false);
    ASSERT_TRUE(store->Claim(modem));
    ASSERT_TRUE(store->Finish(*sent, kSent));
    store->Queue("+15551230002", "for any", "", false);
    store->Queue("+15551230002", "for another", "host:/dev/ttyUSB1", false);
    long long id = 0;
    bool handed = false;
    ReceivedRecord received = kMessage;
    received.modem = modem;
    store->KeepReceived(received, id, handed);
    const auto today = store->CountsOf(modem, "2000-01-01T00:00:00.000Z");
    ASSERT_TRUE(today) << store->Error();
    EXPECT_EQ(today->queued, 1);
    EXPECT_EQ(today->sent, 1);
    EXPECT_EQ(today->received, 1);
    const auto tomorrow = store->CountsOf(modem, "2999-01-01T00:00:00.000Z");
    EXPECT_EQ(tomorrow->sent + tomorrow->received, 0);
}

// Each modem counts its own long messages, one by one, from run to run; 255 is followed by 0.
TEST_P(Store, EachModemCountsTheReferencesOfItsLongMessages) {
    const auto first = store->NextConcatenationReference("A");
    ASSERT_TRUE(first) << store->Error();
    EXPECT_EQ(store->NextConcatenationReference("A"), (*first + 1) % 256);
    const auto other = store->NextConcatenationReference("B");
    ASSERT_TRUE(other) << store->Error();
    store = Open();
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->NextConcatenationReference("A"), (*first + 2) % 256);
    for (int n = 3; n < 256; ++n) store->NextConcatenationReference("A");
    EXPECT_EQ(store->NextConcatenationReference("A"), *first) << "round the 256";
    EXPECT_EQ(store->NextConcatenationReference("B"), (*other + 1) % 256);
}

// The next version (an older telvara after an upgrade) as much as a far one.
TEST_P(Store, AStoreOfANewerSchemaIsRefused) {
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    store = Open();  // opened again: as it is
    ASSERT_TRUE(store) << error;
    store.reset();
    for (const int newer : {kStoreSchemaVersion + 1, 99}) {
        ASSERT_TRUE(Execute({"UPDATE telvara_store SET version = " + std::to_string(newer)}));
        EXPECT_FALSE(Open()) << newer;
        EXPECT_NE(error.find("schema version " + std::to_string(newer) +
                             ", newer than this telvara's"),
                  std::string::npos)
            << error;
    }
}

INSTANTIATE_TEST_SUITE_P(SqliteAndPostgres, Store, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

TEST(StoreFile, IsPrivateAndNotOpenedThroughALink) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/state/telvara/messages.sqlite";
    std::string error;
    ASSERT_TRUE(MessageStore::Open(*ParseStoreUrl(path, error), error)) << error;
    struct stat file {}, folder {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    ASSERT_EQ(stat((dir.path().toStdString() + "/state/telvara").c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    const std::string linked = dir.path().toStdString() + "/linked.sqlite";
    ASSERT_EQ(symlink(path.c_str(), linked.c_str()), 0);
    EXPECT_FALSE(MessageStore::Open(*ParseStoreUrl(linked, error), error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

TEST(StoreUrl, NamesAFileOrAPostgresDatabase) {
    std::string error;
    const auto uri = ParseStoreUrl(
        "postgresql://gw:s%40cret@db.example:5433/sms?sslmode=require&connect_timeout=5", error);
    ASSERT_TRUE(uri) << error;
    EXPECT_TRUE(uri->postgres);
    EXPECT_EQ(uri->host, "db.example");
    EXPECT_EQ(uri->port, 5433);
    EXPECT_EQ(uri->user, "gw");
    EXPECT_EQ(uri->password, "s@cret");
    EXPECT_EQ(uri->database, "sms");
    EXPECT_EQ(uri->options, "sslmode=require;connect_timeout=5");
    EXPECT_EQ(ParseStoreUrl("postgresql:///sms", error)->options, "connect_timeout=10")
        << "a connection is waited for 10 s at most";
    EXPECT_EQ(uri->Shown().find("cret"), std::string::npos) << "the password is never shown";

    const auto socket = ParseStoreUrl("postgres:///sms?host=/run/postgresql", error);
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->host, "/run/postgresql");

    // a parameter may not add keywords of its own to the connection string, nor name one that
    // is not passed on; a port is a port
    for (const char* hostile :
         {"postgresql:///sms?sslmode=disable%20host=evil",
          "postgresql:///sms?connect_timeout=3%09host=/socket",
          "postgresql:///sms?connect_timeout=3%0Ahost=/socket",
          "postgresql:///sms?connect_timeout%3D3%09host=/socket",
          "postgresql:///sms?%63onnect_timeout=3%20host=/x", "postgresql:///sms?service=evil",
          "postgresql:///sms?options=-c%20x=y", "postgresql:///sms?port=abc",
          "postgresql:///sms?port=70000"})
        EXPECT_FALSE(ParseStoreUrl(hostile, error)) << hostile;
    EXPECT_EQ(ParseStoreUrl("postgresql:///sms?port=5433&application_name=gw", error)->port, 5433);
    EXPECT_FALSE(ParseStoreUrl("mysql://host/sms", error));
    EXPECT_EQ(ParseStoreUrl("/tmp/x.sqlite", error)->sqlitePath, "/tmp/x.sqlite");
    EXPECT_EQ(ParseStoreUrl("sqlite:///tmp/x.sqlite", error)->sqlitePath, "/tmp/x.sqlite");
    EXPECT_TRUE(ParseStoreUrl("", error)->sqlitePath.ends_with("/telvara/messages.sqlite"));
}

}  // namespace
