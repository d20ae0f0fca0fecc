// Faults of the line and of the modem: each ends the operation with false within its deadline,
// and the dialogue goes on afterwards.
#include "simulated_modem.h"

namespace {

using std::chrono::milliseconds;

// Time beyond a deadline that a busy machine may take to end the wait; far below the driver's
// default deadlines, which a missing limit would show.
constexpr milliseconds kMargin{1000};

// The driver with a view of what waits in its response queue, to wait for a late answer.
class ProbedTelvara : public Telvara {
public:
    ProbedTelvara() : Telvara(std::make_unique<QtSerialPortControl>(), ProgramEventPump()) {}
    int Waiting() const { return ResponseQueue.Count(); }
};

class Faults : public ::testing::Test {
protected:
    void Start(const ModemSimFaults& faults, const std::string& profile = "") {
        ModemSimOptions options;
        options.faults = faults;
        options.profile = profile;
        sim = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        mm = std::make_unique<ProbedTelvara>();
        ASSERT_TRUE(ConnectQuietly(*mm, 1));  // commands 1 (the driver's AT) and 2 (ATE0)
        mm->SetDeadlines(ShortDeadlines());
    }
    void TearDown() override {
        mm.reset();
        sim.reset();
    }
    // Runs a query and tells whether it failed within its deadline (and a margin).
    bool FailsInTime(const std::function<bool()>& operation, milliseconds deadline) {
        const auto start = EventPump::Clock::now();
        const bool ok = operation();
        return !ok && EventPump::Clock::now() - start < deadline + kMargin;
    }
    bool ModelQuery() {
        std::string model;
        return mm->GetModelID(model) && model == "TW-100";
    }

    std::unique_ptr<ModemSim> sim;
    std::unique_ptr<ProbedTelvara> mm;
};

TEST_F(Faults, DelayedAnswerMissesAShortDeadline) {
    ModemSimFaults faults;
    faults.delayMs = 800;
    Start(faults);
    EXPECT_TRUE(FailsInTime([&] { return ModelQuery(); }, ShortDeadlines().command));
    // The late answer (model line and OK) lands; the next transaction clears it.
    ASSERT_TRUE(PumpUntil([&] { return mm->Waiting() >= 2; }, milliseconds(3000)));
    mm->SetDeadlines({});
    EXPECT_TRUE(ModelQuery());
}

// A real line carries nothing while the port is closed: the late answer does not wait for the
// next connection.
TEST_F(Faults, LateAnswerToAClosedPortIsLost) {
    ModemSimFaults faults;
    faults.delayMs = 500;
    Start(faults);
    EXPECT_FALSE(ModelQuery());
    ASSERT_TRUE(mm->Disconnect());
    ASSERT_TRUE(sim->WaitForNote("lost on the closed port", milliseconds(3000)));
    mm->SetDeadlines({});
    ASSERT_TRUE(mm->Connect(1));
    EXPECT_TRUE(ModelQuery());
}

TEST_F(Faults, SilentModemFailsEachOperationInTime) {
    ModemSimFaults faults;
    faults.silentAfter = 2;
    faults.silentFor = 4;
    Start(faults);
    const milliseconds deadline = ShortDeadlines().command;
    EXPECT_TRUE(FailsInTime([&] { return ModelQuery(); }, deadline));
    EXPECT_TRUE(FailsInTime([&] { return mm->SetCharacterSet("HEX"); }, deadline));
    EXPECT_TRUE(FailsInTime([&] { return Read(*mm, 1).ok; }, deadline));
    // The send waits for its prompt, gives up and cancels with ESC.
    EXPECT_TRUE(FailsInTime([&] { return mm->SendMessage("5551230002", "Hi"); },
                            deadline + ShortDeadlines().prompt));
    EXPECT_FALSE(mm->Busy());
    EXPECT_TRUE(ModelQuery());  // command 7 is answered again
}

TEST_F(Faults, GarbageLinesFailTheCommandAtOnce) {
    ModemSimFaults faults;
    faults.garbageAt = 3;
    Start(faults);
    std::string none;
    EXPECT_TRUE(FailsInTime([&] { return mm->SendATCommand("AT", none, 0); }, milliseconds(0)));
    // Four garbage lines and the OK, less the one that the command took.
    ASSERT_TRUE(PumpUntil([&] { return mm->Waiting() >= 4; }, milliseconds(3000)));
    EXPECT_TRUE(ModelQuery());
}

// The modem's own status lines where an answer belongs answer nothing, however many come:
// more than the response queue holds, too.
class StatusLineBurst : public Faults, public ::testing::WithParamInterface<int> {};

TEST_P(StatusLineBurst, AnswersNothing) {
    ModemSimFaults faults;
    faults.burstAt = 3;
    faults.burstLines = GetParam();
    Start(faults);
    EXPECT_TRUE(ModelQuery());
    EXPECT_TRUE(ModelQuery());
}

INSTANTIATE_TEST_SUITE_P(Lines, StatusLineBurst, ::testing::Values(20, 200));

TEST_F(Faults, HangUpInTheMiddleOfAnAnswer) {
    ModemSimFaults faults;
    faults.hangupAt = 3;
    Start(faults);
    EXPECT_TRUE(FailsInTime([&] { return ModelQuery(); }, ShortDeadlines().command));
    // The new pty takes the link's place after the hang-up: not at a fixed time under load.
    ASSERT_TRUE(sim->WaitForNote("link back", milliseconds(5000)));
    mm->Disconnect();
    ASSERT_TRUE(mm->Connect(1));
    ASSERT_TRUE(mm->SetEcho(false)) << ::testing::PrintToString(sim->ReceivedCommands());
    EXPECT_TRUE(ModelQuery());
}

class HangUpDuringAListing : public Faults {
protected:
    void SetUp() override {
        ModemSimOptions options;
        options.faults.hangupAt = 3;  // the listing
        for (int i = 1; i <= 40; ++i) options.messages += MessageBlock("5551230001", "Message");
        sim = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        mm = std::make_unique<ProbedTelvara>();
        ASSERT_TRUE(ConnectQuietly(*mm, 1));
        mm->SetDeadlines(ShortDeadlines());
        EXPECT_LT(ListAll(*mm, milliseconds(300)).size(), 40u);
        ASSERT_TRUE(sim->WaitForNote("link back", milliseconds(5000)));
        mm->Disconnect();
        ASSERT_TRUE(mm->Connect(1));
    }
};

TEST_F(HangUpDuringAListing, ListingAfterReconnectingIsWhole) {
    mm->SetEcho(false);
    EXPECT_EQ(ListAll(*mm, milliseconds(300)).size(), 40u);
}

// The half line that the hang-up cut, and the listed body it promised, are forgotten on
// reconnecting: the first answer of the new connection is whole.
TEST_F(HangUpDuringAListing, FirstCommandAfterReconnectingWorks) {
    std::string none;
    EXPECT_TRUE(mm->SendATCommand("ATE0", none, 0));
    EXPECT_TRUE(ModelQuery());
}

// A modem that speaks between answers: each answer is followed by a status line of its own.
TEST_F(Faults, StatusLinesBetweenAnswersAreCleared) {
    Start({}, "chatty");
    mm->SetDeadlines({});
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(ModelQuery()) << i;
    std::int16_t strength = 0;
    EXPECT_TRUE(mm->GetSignalQuality(strength));
}

// The prompt in two pieces (">" then " ") and a modem that answers the ESC.
TEST_F(Faults, SplitPromptProfileSends) {
    Start({}, "bare");
    mm->SetDeadlines({});
    EXPECT_TRUE(mm->SendMessage("5551230002", "split prompt"));
    EXPECT_TRUE(mm->SendMessageTPDU("5551230002", "00FF"));
    EXPECT_TRUE(ModelQuery());
}

}  // namespace
