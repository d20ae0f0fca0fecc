/*
 * Checks the repeated attempts to get a lost modem back: their timing, how they end, and that one
 * attempt never runs inside another. The attempts are driven by the program's event pump, so
 * nothing happens until a case pumps. Counters in the cases record each attempt, and waits carry a
 * deadline so that a failure ends the test.
 */
#include "port_reconnection.h"

#include <gtest/gtest.h>

#include <chrono>

#include "qt_event_pump.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kInterval = 20ms;
// Far longer than the few intervals a case needs, so it is reached only when something has gone
// wrong.
constexpr auto kWaitLimit = 5s;

// An attempt that fails `failures` times, then brings the modem back.
struct Attempts {
    int failures = 0;
    int made = 0;
    // With failures at 2, the first and second calls return false and the third returns true.
    bool operator()() { return ++made > failures; }
};

// A stop condition for WaitUntilBack that also ends the wait after kWaitLimit, so that a
// trying that never repeats fails the test instead of hanging it.
std::function<bool()> OrAfterLimit(std::function<bool()> stop) {
    // The limit is fixed when the condition is made, not each time it is asked.
    const auto limit = EventPump::Clock::now() + kWaitLimit;
    return [stop = std::move(stop), limit] { return stop() || EventPump::Clock::now() > limit; };
}

bool PumpUntil(const std::function<bool()>& done) {
    return ProgramEventPump().PumpUntil(done, EventPump::Clock::now() + kWaitLimit);
}

TEST(PortReconnection, TriesEachIntervalUntilTheModemIsBack) {
    Attempts attempts{2};
    int backs = 0;
    // The lambda refers to the local counter, so the counts checked below are those of the tries
    // themselves.
    PortReconnection again([&] { return attempts(); }, kInterval);
    again.OnBack([&] { ++backs; });
    const auto start = EventPump::Clock::now();
    again.Start();
    EXPECT_EQ(attempts.made, 0) << "the first try waits one interval";
    ASSERT_TRUE(PumpUntil([&] { return backs > 0; }));
    // Two failures and a success, each after one interval, take at least 60 ms.
    EXPECT_GE(EventPump::Clock::now() - start, 3 * kInterval);
    EXPECT_EQ(attempts.made, 3);
    EXPECT_FALSE(again.Trying());
    // The condition never holds, so this pumps for the full 100 ms, long enough for further tries
    // to show up.
    ProgramEventPump().PumpUntil([] { return false; }, EventPump::Clock::now() + 5 * kInterval);
    EXPECT_EQ(attempts.made, 3) << "no try once back";
    EXPECT_EQ(backs, 1);
}

TEST(PortReconnection, StopEndsTheTrying) {
    Attempts attempts{1000};
    PortReconnection again([&] { return attempts(); }, kInterval);
    again.Start();
    // Two tries prove that the trying was repeating before Stop is called.
    ASSERT_TRUE(PumpUntil([&] { return attempts.made >= 2; }));
    again.Stop();
    const int made = attempts.made;
    ProgramEventPump().PumpUntil([] { return false; }, EventPump::Clock::now() + 5 * kInterval);
    EXPECT_EQ(attempts.made, made);
    EXPECT_FALSE(again.Trying());
}

// An attempt waits for the modem and pumps; a loss told meanwhile, even after the owner
// stopped and started again, starts no second try inside it.
TEST(PortReconnection, NoTryNestedInAnother) {
    int depth = 0;
    int deepest = 0;
    int made = 0;
    PortReconnection* self = nullptr;
    PortReconnection again(
        [&] {
            ++made;
            deepest = std::max(deepest, ++depth);
            // Each of these calls could arm another try, and the pumping that follows gives it
            // three intervals to fire. A nested try would raise depth to 2 before the outer one
            // counts it down again.
            self->Start();
            self->Stop();
            self->Start();
            ProgramEventPump().PumpUntil([] { return false; },
                                         EventPump::Clock::now() + 3 * kInterval);
            --depth;
            return made >= 3;
        },
        kInterval);
    // Set before Start, because the attempt uses it and can run as soon as events are pumped.
    self = &again;
    again.Start();
    ASSERT_TRUE(PumpUntil([&] { return !again.Trying(); }));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(deepest, 1);
}

TEST(PortReconnection, WaitUntilBackTellsWhyItEnded) {
    {
        Attempts attempts{1};
        PortReconnection again([&] { return attempts(); }, kInterval);
        again.Start();
        // The first try fails and the second succeeds, so the wait ends with true although the
        // stop condition has not asked for an end.
        EXPECT_TRUE(again.WaitUntilBack(ProgramEventPump(), OrAfterLimit([] { return false; })));
    }
    {
        Attempts attempts{1000};
        PortReconnection again([&] { return attempts(); }, kInterval);
        again.Start();
        EXPECT_FALSE(again.WaitUntilBack(ProgramEventPump(),
                                         OrAfterLimit([&] { return attempts.made >= 2; })));
        EXPECT_EQ(attempts.made, 2);
        EXPECT_TRUE(again.Trying()) << "the caller stopped waiting, not trying";
    }
    {
        Attempts attempts{1000};
        PortReconnection again([&] { return attempts(); }, kInterval);
        again.Start();
        // The condition itself returns false; it is the Stop inside it that ends the trying, and
        // with it the wait.
        EXPECT_FALSE(again.WaitUntilBack(ProgramEventPump(), OrAfterLimit([&] {
            if (attempts.made >= 1)
                again.Stop();
            return false;
        })));
        EXPECT_FALSE(again.Trying());
    }
}

}  // namespace
