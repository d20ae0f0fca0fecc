// A gateway that listens hears each message queued by another process, without looking into
// the store: on SQLite through a file beside it, on PostgreSQL through a connection of its own
// that is opened again when its server restarted.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "store_fixture.h"

namespace {

class StoreWake : public StoreFixture {
protected:
    // Runs the event loop until `heard` reaches `count`, five seconds at most.
    bool Hears(const int& heard, int count) {
        QElapsedTimer waited;
        waited.start();
        while (heard < count && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return heard >= count;
    }
};

TEST_P(StoreWake, AGatewayHearsEachMessageQueuedElsewhere) {
    int heard = 0;
    ASSERT_TRUE(store->ListenForQueued([&] { ++heard; }));
    auto other = Open();
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->Queue("5551230002", "one", "", false)) << other->Error();
    EXPECT_TRUE(Hears(heard, 1));
    const auto taken = store->Claim("A");
    ASSERT_TRUE(taken) << store->Error();
    ASSERT_TRUE(store->Finish(taken->id, kFailed));
    // outbox --retry queues it again
    ASSERT_TRUE(other->Retry(taken->id)) << other->Error();
    EXPECT_TRUE(Hears(heard, 2));
    ASSERT_TRUE(other->Queue("5551230002", "two", "", false));
    EXPECT_TRUE(Hears(heard, 3));
}

// The server restarted: the listening connection is lost and opened again, and what was queued
// meanwhile is looked for once it is back.
TEST_P(StoreWake, AListenerLostWithItsServerIsOpenedAgain) {
    if (!GetParam())
        GTEST_SKIP() << "a file does not restart";
    int heard = 0;
    ASSERT_TRUE(store->ListenForQueued([&] { ++heard; }));
    ASSERT_TRUE(store->Listening());
    ASSERT_TRUE(TestCluster().Stop());
    QElapsedTimer waited;
    waited.start();
    while (store->Listening() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(store->Listening()) << "the cut seen";
    ASSERT_TRUE(TestCluster().Start());
    const auto later = MessageStore::Clock::now() + MessageStore::kListenAgain;
    ASSERT_TRUE(store->Listening(later));
    EXPECT_EQ(heard, 1) << "looked for what came meanwhile";
    auto other = Open();
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->Queue("5551230002", "after the restart", "", false)) << other->Error();
    EXPECT_TRUE(Hears(heard, 2));
}

INSTANTIATE_TEST_SUITE_P(SqliteAndPostgres, StoreWake, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
