// Whether a gateway runs, as the processes on its store tell: on its host by its process, with
// no beat (a live idle one is never taken as gone, a killed one is gone at once, a process that
// took its pid later is not it); from another host by its beat. A gateway taken as gone leaves
// what it was sending `unknown`.
#include <QProcess>
#include <QDateTime>
#include <unistd.h>

#include "gateway_process.h"
#include "store_fixture.h"

namespace {

// A process that ran and ended: its pid is no one's.
long long EndedPid() {
    QProcess child;
    child.start("/bin/true", {});
    child.waitForStarted();
    const long long pid = child.processId();
    child.waitForFinished();
    return pid;
}

// This process's stamp with its start time, or its boot, changed.
std::string Restamped(bool boot) {
    const std::string stamp = ThisProcessStamp();
    const auto first = stamp.find(' ');
    const auto last = stamp.rfind(' ');
    return boot ? "00000000-0000-0000-0000-000000000000" + stamp.substr(first)
                : stamp.substr(0, last) + " 1";
}

struct PresenceCase {
    const char* name;
    std::string host;
    long long pid;
    std::string stamp;
    int secondsAgo;  // of its last beat
    bool runs;
};

std::vector<PresenceCase> Cases() {
    const std::string here = ThisHost();
    const long long self = getpid();
    return {
        {"LiveAndIdleLongSinceItsBeat", here, self, ThisProcessStamp(), 3600, true},
        {"KilledJustAfterItsBeat", here, EndedPid(), ThisProcessStamp(), 0, false},
        {"ItsPidTakenByAnother", here, self, Restamped(false), 0, false},
        {"OfABootBefore", here, self, Restamped(true), 0, false},
        {"WithoutAStampBeatingStill", here, self, "", 2, true},
        {"WithoutAStampSilent", here, self, "", 60, false},
        {"ElsewhereBeatingStill", "elsewhere", self, ThisProcessStamp(), 2, true},
        {"ElsewhereSilent", "elsewhere", self, ThisProcessStamp(), 60, false},
    };
}

class GatewayPresence : public StoreFixture {
protected:
    // Gateway A's row as if written by `c`'s process.
    bool WrittenBy(const PresenceCase& c) {
        const std::string seen = QDateTime::currentDateTimeUtc()
                                     .addSecs(-c.secondsAgo)
                                     .toString(Qt::ISODateWithMs)
                                     .toStdString();
        return store->Beat("A") &&
               Execute({"UPDATE gateways SET host = '" + c.host + "', pid = " +
                        std::to_string(c.pid) + ", process = " +
                        (c.stamp.empty() ? "NULL" : "'" + c.stamp + "'") + ", seen_at = '" +
                        seen + "' WHERE modem = 'A'"});
    }
};

TEST_P(GatewayPresence, EachGatewayRunsOrIsGoneAsItsProcessOrItsBeatSays) {
    for (const PresenceCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto id = store->Queue("+15551230002", c.name, "", false);
        ASSERT_TRUE(id && store->Claim("A")) << store->Error();
        ASSERT_TRUE(WrittenBy(c));
        EXPECT_EQ(store->Serving("A", 15), c.runs);
        const auto gateways = store->Gateways();
        ASSERT_TRUE(gateways && gateways->size() == 1);
        EXPECT_EQ(GatewayRuns(gateways->front(), 15), c.runs);
        const auto marked = store->MarkAbandoned(15);
        ASSERT_TRUE(marked) << store->Error();
        EXPECT_EQ(marked->size(), c.runs ? 0u : 1u);
        EXPECT_EQ(store->Outgoing(*id)->state, c.runs ? kSending : kUnknown);
        ASSERT_TRUE(store->Finish(*id, kFailed) || !c.runs);
    }
}

// On SQLite its process says that it runs: the row is written as it begins to hold the modem,
// and a beat after that writes nothing. On PostgreSQL, whose gateways may be on other hosts,
// each beat is written.
TEST_P(GatewayPresence, ABeatWritesOnlyWhatOthersCannotTell) {
    ASSERT_TRUE(store->Beat("A")) << store->Error();
    const std::string old = "2026-01-01T00:00:00.000Z";
    ASSERT_TRUE(Execute({"UPDATE gateways SET seen_at = '" + old + "'"}));
    ASSERT_TRUE(store->Beat("A")) << store->Error();
    const bool sqlite = !GetParam();
    EXPECT_EQ(store->Gateways()->front().seenAt == old, sqlite);
    EXPECT_TRUE(store->Serving("A", 15));
    ASSERT_TRUE(store->Leave("A"));
    EXPECT_FALSE(store->Serving("A", 15));
    // its modem away, it says so again and again
    ASSERT_TRUE(Execute({"UPDATE gateways SET seen_at = '" + old + "'"}));
    ASSERT_TRUE(store->Leave("A"));
    EXPECT_EQ(store->Gateways()->front().seenAt == old, sqlite);
    EXPECT_FALSE(store->Serving("A", 15));
    ASSERT_TRUE(store->Beat("A"));
    EXPECT_TRUE(store->Serving("A", 15)) << "holding again";
}

INSTANTIATE_TEST_SUITE_P(SqliteAndPostgres, GatewayPresence, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
