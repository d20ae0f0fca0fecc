// A gateway on SQLite that listens hears each message queued by another process, without
// looking into the store.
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

INSTANTIATE_TEST_SUITE_P(Sqlite, StoreWake, ::testing::Values(false));

}  // namespace
