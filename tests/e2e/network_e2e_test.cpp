// Sending over the simulated network: one simulator's message arrives in the other's storage.
#include <sys/wait.h>
#include <csignal>

#include <QProcess>
#include <fstream>

#include "test_folder.h"

#include "simulated_modem.h"

namespace {

constexpr char kFirst[] = "5551230001";
constexpr char kSecond[] = "5551230002";
constexpr auto kArrival = std::chrono::seconds(5);

class Network : public ::testing::Test {
protected:
    void SetUp() override {
        net = std::make_unique<ModemSimNetwork>(kFirst, kSecond, 1, 2);
        ASSERT_TRUE(net->Started()) << net->Error();
        sender = MakeDriver();
        receiver = MakeDriver();
        ASSERT_TRUE(ConnectQuietly(*sender, 1));
        ASSERT_TRUE(ConnectQuietly(*receiver, 2));
        ASSERT_TRUE(receiver->SetNewMessageIndication(1));
    }
    void TearDown() override {
        sender.reset();
        receiver.reset();
        net.reset();
    }

    std::unique_ptr<ModemSimNetwork> net;
    std::unique_ptr<Telvara> sender;
    std::unique_ptr<Telvara> receiver;
};

TEST_F(Network, TextMessageArrivesAnnouncedAndReadable) {
    ASSERT_TRUE(sender->SetCharacterSet("PCCP437"));
    ASSERT_TRUE(sender->SendMessage(kSecond, "Hello, over there"));
    const int index = WaitForIndication(*receiver, kArrival);
    ASSERT_EQ(index, 1);
    ASSERT_TRUE(receiver->SetCharacterSet("PCCP437"));
    const ReadResult r = Read(*receiver, static_cast<std::int16_t>(index));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.msg, "Hello, over there");
    EXPECT_EQ(r.number, kFirst);
    EXPECT_TRUE(r.unread);
    EXPECT_EQ(r.timestamp.size(), 20u);  // yy/MM/dd,hh:mm:ss+zz
}

// The SMS client's 7-bit hex: hex digits of the GSM alphabet under "HEX".
TEST_F(Network, HexTextArrivesAsText) {
    ASSERT_TRUE(sender->SetCharacterSet("HEX"));
    ASSERT_TRUE(sender->SendMessage(kSecond, "48656C6C6F"));
    ASSERT_EQ(WaitForIndication(*receiver, kArrival), 1);
    ASSERT_TRUE(receiver->SetCharacterSet("IRA"));
    EXPECT_EQ(Read(*receiver, 1).msg, "Hello");
}

// The picture's road: 8-bit data in a PDU, read back with "HEX".
TEST_F(Network, DataPduArrivesAsHexDigits) {
    const std::string picture = "424D3E000000000000003E00000028000000";
    ASSERT_TRUE(sender->SendMessageTPDU(kSecond, picture));
    const int index = WaitForIndication(*receiver, kArrival);
    ASSERT_EQ(index, 1);
    ASSERT_TRUE(receiver->SetCharacterSet("HEX"));
    const ReadResult r = Read(*receiver, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.msg, picture);
    // The PDU's address is international (type 91).
    EXPECT_EQ(r.number, kFirst);
    // The sender is back in text mode.
    std::string response;
    EXPECT_TRUE(sender->SendATCommand("AT+CMGF?", response, 1));
    EXPECT_EQ(response, "+CMGF: 1\r\n");
}

TEST_F(Network, MessagesTakeTheNextFreeIndexes) {
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(sender->SendMessage(kSecond, text));
    EXPECT_EQ(WaitForIndication(*receiver, kArrival), 1);
    EXPECT_EQ(WaitForIndication(*receiver, kArrival), 2);
    EXPECT_EQ(WaitForIndication(*receiver, kArrival), 3);
    const auto listed = ListAll(*receiver);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].msg, "three");
}

TEST_F(Network, NoIndicationUnlessAskedFor) {
    ASSERT_TRUE(receiver->SetNewMessageIndication(0));
    ASSERT_TRUE(sender->SendMessage(kSecond, "quiet"));
    // The message is stored all the same: a read finds it once it has arrived.
    ASSERT_TRUE(PumpUntil([&] { return Read(*receiver, 1).ok; }, kArrival));
    EXPECT_EQ(Read(*receiver, 1).msg, "quiet");
    EXPECT_EQ(WaitForIndication(*receiver, std::chrono::milliseconds(100)), -1);
}

// A network takes a message to a number that nobody has and drops it.
TEST_F(Network, UnknownNumberIsAcceptedAndDropped) {
    EXPECT_TRUE(sender->SendMessage("5559999999", "to nobody"));
    EXPECT_TRUE(sender->SendMessageTPDU("5559999999", "00FF"));
    EXPECT_EQ(WaitForIndication(*receiver, std::chrono::milliseconds(300)), -1);
    EXPECT_TRUE(ListAll(*receiver, std::chrono::milliseconds(100)).empty());
}

// The modem refuses the text after Ctrl-Z ("Hi" is no hex text): one error line, no report.
TEST_F(Network, RefusedTextEndsTheSendAtOnce) {
    ASSERT_TRUE(sender->SetCharacterSet("HEX"));
    const auto before = EventPump::Clock::now();
    EXPECT_FALSE(sender->SendMessage(kSecond, "Hi"));
    EXPECT_LT(EventPump::Clock::now() - before, sender->Deadlines().command);
    EXPECT_FALSE(sender->Busy());
    std::string model;
    EXPECT_TRUE(sender->GetModelID(model));
}

// A full storage takes no message; the network holds it until a slot is free. That the
// storage is full is told once, however many commands come meanwhile, and once that it is not.
TEST(NetworkToAFullStorage, MessageWaitsForAFreeSlot) {
    ModemSimOptions full;
    for (int i = 1; i <= 255; ++i) full.messages += MessageBlock("5551230003", "old");
    ModemSimNetwork net(kFirst, kSecond, 1, 2, {}, full);
    ASSERT_TRUE(net.Started()) << net.Error();
    auto sender = MakeDriver();
    auto receiver = MakeDriver();
    ASSERT_TRUE(ConnectQuietly(*sender, 1));
    ASSERT_TRUE(ConnectQuietly(*receiver, 2));
    ASSERT_TRUE(receiver->SetNewMessageIndication(1));
    ASSERT_TRUE(sender->SendMessage(kSecond, "new"));
    ASSERT_TRUE(net.Second().WaitForNote("storage full", kArrival));
    ASSERT_TRUE(sender->SendMessage(kSecond, "newer"));
    std::string model;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(receiver->GetModelID(model));
    EXPECT_EQ(net.Second().CountNotes("storage full"), 1);
    EXPECT_TRUE(receiver->DeleteMessage(5));
    EXPECT_EQ(WaitForIndication(*receiver, kArrival), 5);
    EXPECT_EQ(Read(*receiver, 5).msg, "new");
    EXPECT_EQ(net.Second().CountNotes("storage no longer full"), 0) << "\"newer\" still waits";
    EXPECT_TRUE(receiver->DeleteMessage(6));
    EXPECT_EQ(WaitForIndication(*receiver, kArrival), 6);
    EXPECT_EQ(Read(*receiver, 6).msg, "newer");
    EXPECT_TRUE(net.Second().WaitForNote("storage no longer full", kArrival));
    EXPECT_EQ(net.Second().CountNotes("storage full"), 1);
}

// One number, one simulator: a second one with the number of a running one does not start; once
// the first has died outright, the next one takes the number and its messages.
TEST(NetworkNumbers, TakenWhileItsSimulatorRunsFreeOnceItDied) {
    ModemSimNetwork net(kFirst, kSecond, 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    ModemSimOptions same;
    same.number = kSecond;
    same.networkDir = net.NetworkDir();
    {
        ModemSim twin(same, 3);
        EXPECT_FALSE(twin.Started());
        EXPECT_EQ(twin.Error(), "modem-sim ended before its pty appeared (status 1)");
    }
    const pid_t second = net.Second().Pid();
    ASSERT_GT(second, 0);
    ASSERT_EQ(waitpid(second, nullptr, WNOHANG), 0) << "the second simulator is still running";
    ASSERT_EQ(kill(second, SIGKILL), 0);
    ASSERT_EQ(waitpid(second, nullptr, 0), second);
    ModemSim next(same, 3);
    ASSERT_TRUE(next.Started()) << next.Error();
    auto sender = MakeDriver();
    auto receiver = MakeDriver();
    ASSERT_TRUE(ConnectQuietly(*sender, 1));
    ASSERT_TRUE(ConnectQuietly(*receiver, 3));
    ASSERT_TRUE(receiver->SetNewMessageIndication(1));
    ASSERT_TRUE(sender->SendMessage(kSecond, "still reachable"));
    EXPECT_EQ(WaitForIndication(*receiver, kArrival), 1);
}

// A link is one simulator's: a second one started on it is refused with the first's pid, and
// the first goes on answering there.
TEST(SimulatorLink, ASecondSimulatorOnALinkInUseIsRefused) {
    ModemSim first;
    ASSERT_TRUE(first.Started()) << first.Error();
    QProcess second;
    second.start(QString(qgetenv("TELVARA_BIN_DIR")) + "/modem-sim",
                 {QString::fromStdString(first.LinkPath())});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_NE(second.readAllStandardError().toStdString().find(
                  "is in use by another simulator (pid " + std::to_string(first.Pid()) + ")"),
              std::string::npos);
    auto driver = MakeDriver();
    EXPECT_TRUE(ConnectQuietly(*driver, 1)) << "the first one's link is left as it was";
}

// A simulator started again on its link at once, while the one before it is still ending (its
// SIGTERM sent, its process not gone): it waits for the link instead of being refused. Several
// times over, since the one before is ending for a moment only.
TEST(SimulatorLink, OneStartedWhileTheOneBeforeIsEndingWaitsForIt) {
    const TestFolder folder;
    const QString link = QString::fromStdString(folder.File("modem"));
    const QString program = QString(qgetenv("TELVARA_BIN_DIR")) + "/modem-sim";
    // Running once its pid names the link's lock; false when it ended first (refused).
    const auto holdsTheLink = [&](QProcess& sim) {
        const std::string pid = std::to_string(sim.processId());
        for (int step = 0; step < 500 && !sim.waitForFinished(20);) {
            std::ifstream lock(folder.File("modem.lock"));
            std::string holder;
            if (lock >> holder && holder == pid)
                return true;
            ++step;
        }
        return false;
    };
    auto running = std::make_unique<QProcess>();
    running->start(program, {link});
    ASSERT_TRUE(running->waitForStarted() && holdsTheLink(*running));
    for (int restart = 1; restart <= 5; ++restart) {
        ASSERT_EQ(running->state(), QProcess::Running);
        ASSERT_GT(running->processId(), 0);
        ASSERT_EQ(kill(static_cast<pid_t>(running->processId()), SIGTERM), 0);
        auto next = std::make_unique<QProcess>();
        next->start(program, {link});
        ASSERT_TRUE(next->waitForStarted());
        EXPECT_TRUE(holdsTheLink(*next))
            << "restart " << restart << ": " << next->readAllStandardError().toStdString();
        ASSERT_TRUE(running->waitForFinished());
        EXPECT_EQ(running->exitCode(), 0);
        running = std::move(next);
        if (running->state() != QProcess::Running)
            break;
    }
    if (running->state() == QProcess::Running && running->processId() > 0) {
        kill(static_cast<pid_t>(running->processId()), SIGTERM);
        running->waitForFinished();
    }
}

// Store and forward: a message for a number whose simulator is not running, however it ended,
// waits for the next one with that number, as a service centre keeps it.
TEST(NetworkNumbers, AMessageWaitsForTheNumberWhoseSimulatorEnded) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        ModemSimNetwork net(kFirst, kSecond, 1, 2);
        ASSERT_TRUE(net.Started()) << net.Error();
        const pid_t second = net.Second().Pid();
        ASSERT_EQ(kill(second, signal), 0);
        ASSERT_EQ(waitpid(second, nullptr, 0), second);
        auto sender = MakeDriver();
        ASSERT_TRUE(ConnectQuietly(*sender, 1));
        ASSERT_TRUE(sender->SendMessage(kSecond, "while it was off")) << signal;
        ModemSimOptions same;
        same.number = kSecond;
        same.networkDir = net.NetworkDir();
        ModemSim next(same, 3);
        ASSERT_TRUE(next.Started()) << next.Error();
        auto receiver = MakeDriver();
        ASSERT_TRUE(ConnectQuietly(*receiver, 3));
        bool unread = false;
        std::string number, timestamp, text;
        ASSERT_TRUE(receiver->ReadMessage(1, unread, number, timestamp, text)) << signal;
        EXPECT_EQ(text, "while it was off");
    }
}

// The picture programs' form of the driver over the same line.
TEST_F(Network, EarlierFormCarriesAPicture) {
    sender.reset();  // frees COM1 for the earlier form
    EarlierTelvara earlier(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
    ASSERT_TRUE(earlier.Connect(1));
    std::string none;
    earlier.SendATCommand("ATE0", none, 0);
    ASSERT_TRUE(earlier.SendATCommand("AT+CNMI=2,1,0,0,0", none, 0));
    ASSERT_TRUE(earlier.SendMessageTPDU(kSecond, "424D0102"));
    ASSERT_EQ(WaitForIndication(*receiver, kArrival), 1);
    ASSERT_TRUE(receiver->SetCharacterSet("HEX"));
    EXPECT_EQ(Read(*receiver, 1).msg, "424D0102");
    // And the other way round: the earlier form reads what arrives.
    ASSERT_TRUE(receiver->SetCharacterSet("PCCP437"));
    ASSERT_TRUE(receiver->SendMessage(kFirst, "back"));
    ASSERT_EQ(WaitForIndication(earlier, kArrival), 1);
    const ReadResult r = Read(earlier, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.msg, "back");
    EXPECT_EQ(r.number, kSecond);
}

}  // namespace
