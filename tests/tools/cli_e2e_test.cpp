// telvara run as a program against the simulator: its output and exit statuses.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "test_folder.h"
#include "modem_sim_process.h"
#include "sms/coding.h"

namespace {

constexpr int kRunDeadlineMs = 15000;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

QString TelvaraPath() {
    return QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara";
}

// Runs telvara with --port on the simulator's link and a short --timeout.
CliRun Telvara(const ModemSim& sim, const QStringList& args) {
    QProcess process;
    QStringList all{"--port", QString::fromStdString(sim.LinkPath()), "--timeout", "1"};
    process.start(TelvaraPath(), all + args);
    process.waitForFinished(kRunDeadlineMs);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// SIGINT to a child that still runs. A QProcess that has ended gives pid 0, and kill(0, ...)
// would interrupt the whole process group: the test runner with it.
bool Interrupt(QProcess& child) {
    const qint64 pid = child.processId();
    if (child.state() != QProcess::Running || pid <= 0)
        return false;
    return kill(static_cast<pid_t>(pid), SIGINT) == 0;
}

class Cli : public ::testing::Test {
protected:
    void Start(ModemSimOptions options = {}) {
        options.number = options.number.empty() ? "5551230001" : options.number;
        sim = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim->Started()) << sim->Error();
    }
    std::unique_ptr<ModemSim> sim;
};

const char kTwoMessages[] =
    "index 1\nfrom 5551230004\ntime 07/04/30,14:05:09-20\ntext Hello\tthere\n\n"
    "index 3\nstatus REC READ\nfrom Telvara\ntime 07/04/30,14:06:00-20\ntext K\\xC3\\xB6ln\n";

TEST_F(Cli, Info) {
    Start();
    const CliRun run = Telvara(*sim, {"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "manufacturer\tTelvara Wireless\nmodel\tTW-100\nrevision\t1.0.3\n"
              "serial\t356938035643809\nnumber\t5551230001\n");
}

// Most SIMs hold no number of their own: AT+CNUM answers OK alone.
TEST_F(Cli, InfoWithoutOwnNumber) {
    sim = std::make_unique<ModemSim>(ModemSimOptions{}, 1);
    ASSERT_TRUE(sim->Started()) << sim->Error();
    const CliRun run = Telvara(*sim, {"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("serial\t356938035643809\nnumber\t--\n")) << run.out;
}

// Every query that answered is printed; the one that did not is named.
TEST_F(Cli, InfoWithAQueryUnanswered) {
    ModemSimOptions options;
    // AT, ATE0, AT+CMEE=1, AT+CGMI, AT+CGMM; then AT+CGMR goes unanswered
    options.faults.silentAfter = 5;
    options.faults.silentFor = 1;
    Start(options);
    const CliRun run = Telvara(*sim, {"info"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "manufacturer\tTelvara Wireless\nmodel\tTW-100\n"
              "serial\t356938035643809\nnumber\t5551230001\n");
    EXPECT_EQ(run.err, "telvara: " + sim->LinkPath() + ": the revision query failed: no answer\n");
}

// Every error of a command names the port first, as it was given: a path as it stands, COMn
// with the device it stands for. The modem fails each in its own way: a SIM that waits for its
// PIN refuses what needs it; the queries it answers without a SIM go unanswered.
struct PortErrorCase {
    const char* name;
    QStringList args;
    const char* said;          // the error after the port
    bool locked = true;        // a SIM waiting for its PIN; else silent after the opening
    bool asComPort = false;    // --port 1, not the link's path
};

void PrintTo(const PortErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorsNameThePort : public Cli, public ::testing::WithParamInterface<PortErrorCase> {};

TEST_P(ErrorsNameThePort, First) {
    const PortErrorCase& c = GetParam();
    ModemSimOptions options;
    if (c.locked)
        options.profileText = "pin 1234\n";
    else
        options.faults.silentAfter = 3;  // AT, ATE0, AT+CMEE=1
    Start(options);
    QProcess process;
    process.start(TelvaraPath(), QStringList{"--port",
                                             c.asComPort ? QString("1")
                                                         : QString::fromStdString(sim->LinkPath()),
                                             "--timeout", "0.3"} +
                                     c.args);
    ASSERT_TRUE(process.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(process.exitCode(), 1);
    const std::string port =
        c.asComPort ? "COM1 (" + sim->LinkPath() + ")" : sim->LinkPath();
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_TRUE(err.starts_with("telvara: " + port + ": " + c.said)) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorsNameThePort,
    ::testing::Values(
        PortErrorCase{"Info", {"info"}, "the manufacturer query failed: no answer", false},
        PortErrorCase{"Signal", {"signal"}, "the signal quality query failed: no answer", false},
        PortErrorCase{"SignalOnACom", {"signal"}, "the signal quality query failed", false, true},
        PortErrorCase{"Clock", {"clock"}, "the clock query failed: no answer", false},
        PortErrorCase{"Pin", {"pin"}, "the modem did not say what the SIM waits for", false},
        PortErrorCase{"List", {"list"}, "PDU mode (AT+CMGF=0) failed: +CME ERROR: 11"},
        PortErrorCase{"Read", {"read", "1", "--pdu"}, "PDU mode (AT+CMGF=0) failed"},
        PortErrorCase{"Delete", {"delete", "1"}, "deleting message 1 failed: +CME ERROR: 11"},
        PortErrorCase{"Centre", {"smsc"}, "the service centre query failed"},
        PortErrorCase{"Storage", {"storage"}, "the storage query (AT+CPMS=?) failed"},
        PortErrorCase{"Send", {"send", "5551230002", "Hi"}, "the network refused the message"},
        PortErrorCase{"SendAsPdu", {"send-pdu", "5551230002", "00"}, "the network refused"},
        PortErrorCase{"Ussd", {"ussd", "*100#"}, "the code *100# was not taken"},
        PortErrorCase{"At", {"at", "AT+CMGF=1"}, "the command did not end in OK"},
        PortErrorCase{"Watch", {"watch"}, "PDU mode (AT+CMGF=0) failed: +CME ERROR: 11"},
        PortErrorCase{"ChosenStorage", {"list", "--storage", "ME"}, "the storage query"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, SignalAndClock) {
    Start();
    EXPECT_EQ(Telvara(*sim, {"signal"}).out, "signal\t21\n");
    const CliRun set = Telvara(*sim, {"clock", "--set", "07/04/30,12:34:56+00"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out.substr(0, 21), "clock\t07/04/30,12:34:");
    EXPECT_EQ(Telvara(*sim, {"clock", "--set"}).status, 0);  // from the computer's clock
    EXPECT_EQ(Telvara(*sim, {"clock", "--set", "yesterday"}).status, 2);
}

TEST_F(Cli, ListReadAndDelete) {
    ModemSimOptions options;
    options.messages = kTwoMessages;
    Start(options);
    const CliRun list = Telvara(*sim, {"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out,
              "1\tunread\t5551230004\t07/04/30,14:05:09-20\tHello\\tthere\n"
              "3\tread\tTelvara\t07/04/30,14:06:00-20\tK\xC3\xB6ln\n");
    EXPECT_EQ(Telvara(*sim, {"read", "3", "--hex"}).out,
              "3\tread\tTelvara\t07/04/30,14:06:00-20\t4B7C6C6E\n");
    EXPECT_EQ(Telvara(*sim, {"delete", "3"}).out, "deleted\t3\n");
    const CliRun gone = Telvara(*sim, {"read", "3"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "telvara: " + sim->LinkPath() +
                            ": no message read at index 3: +CMS ERROR: 321 (invalid memory index)\n");
}

TEST_F(Cli, AtTransaction) {
    Start();
    const CliRun run = Telvara(*sim, {"at", "AT+CGMI", "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Telvara Wireless\n");
    EXPECT_EQ(Telvara(*sim, {"at", "AT+NOPE"}).status, 1);
    // without a line count: every line up to the final result
    const CliRun all = Telvara(*sim, {"at", "AT+CSQ;+CGMI"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "+CSQ: 21,99\nTelvara Wireless\n");
    EXPECT_EQ(Telvara(*sim, {"at", "ATE0"}).out, "");
}

TEST(Version, EveryProgramSaysItsOwn) {
    for (const char* program :
         {"telvara", "modem-sim", "telvara-demo", "brisca-send", "brisca-receive", "sertalk"}) {
        QProcess process;
        process.start(QString(qgetenv("TELVARA_BIN_DIR")) + "/" + program, {"--version"});
        ASSERT_TRUE(process.waitForFinished(10000)) << program;
        EXPECT_EQ(process.exitCode(), 0) << program;
        EXPECT_TRUE(process.readAllStandardOutput().startsWith(QByteArray(program) + " 1."))
            << program;
    }
}

TEST_F(Cli, SendsOfEachKindReachTheOtherModem) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    EXPECT_EQ(Telvara(net.First(), {"send", "5551230002", "Grüße"}).out, "sent\tOK\n");
    EXPECT_EQ(Telvara(net.First(), {"send-hex7", "5551230002", "48656C6C6F"}).status, 0);
    EXPECT_EQ(Telvara(net.First(), {"send-pdu", "5551230002", "00FF42"}).status, 0);
    // Wait for the third message to arrive: list until it is there.
    CliRun list;
    for (int i = 0; i < 20 && std::count(list.out.begin(), list.out.end(), '\n') < 3; ++i)
        list = Telvara(net.Second(), {"--timeout", "0.2", "list"});
    EXPECT_NE(list.out.find("\tGr\xC3\xBC\xC3\x9F"
                            "e\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\tHello\n"), std::string::npos);
    EXPECT_NE(list.out.find("\t00FF42\n"), std::string::npos);
}

TEST_F(Cli, WatchPrintsArrivalsUntilInterrupted) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    QProcess watch;
    watch.start(TelvaraPath(),
                {"--port", QString::fromStdString(net.Second().LinkPath()), "watch"});
    ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
    // Watch has asked for indications once the simulator has seen its AT+CNMI.
    ASSERT_TRUE(
        net.Second().WaitForCommand("AT+CNMI=2", std::chrono::milliseconds(kRunDeadlineMs)));
    EXPECT_EQ(Telvara(net.First(), {"send", "5551230002", "ping"}).status, 0);
    std::string out;
    while (out.find('\n') == std::string::npos && watch.waitForReadyRead(kRunDeadlineMs))
        out += watch.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("1\tunread\t5551230001\t"), std::string::npos) << out;
    EXPECT_NE(out.find("\tping\n"), std::string::npos);
    ASSERT_TRUE(Interrupt(watch)) << "telvara watch ended before it was interrupted";
    ASSERT_TRUE(watch.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0);
}

// Reads the child's output until it holds `text`; false at the deadline.
bool ReadUntil(QProcess& child, QProcess::ProcessChannel channel, const std::string& text,
               std::string& got) {
    child.setReadChannel(channel);
    while (got.find(text) == std::string::npos) {
        if (!child.waitForReadyRead(kRunDeadlineMs))
            return false;
        got += child.readAll().toStdString();
    }
    return true;
}

// The simulator's process ends and starts again on the same link, with a message stored
// meanwhile: watch says so, opens the modem again and catches up.
TEST_F(Cli, WatchWaitsForTheModemAndCatchesUp) {
    Start();
    QProcess watch;
    watch.start(TelvaraPath(), {"--port", QString::fromStdString(sim->LinkPath()), "watch"});
    ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
    ASSERT_TRUE(sim->WaitForCommand("AT+CNMI=2", std::chrono::milliseconds(kRunDeadlineMs)));
    sim->EndProcess();
    std::string err;
    ASSERT_TRUE(ReadUntil(watch, QProcess::StandardError,
                          "telvara: the modem went away: opening it again every 2 s\n", err))
        << err;
    ASSERT_TRUE(sim->StartAgain("index 1\nstatus REC UNREAD\nfrom 5551230002\n"
                                "time 07/04/30,14:05:09-20\ntext Meanwhile\n"));
    const auto back = std::chrono::steady_clock::now();
    std::string out;
    ASSERT_TRUE(ReadUntil(watch, QProcess::StandardOutput, "\tMeanwhile\n", out)) << out;
    // Tried again every 2 s: back well before a read of its output would give up.
    EXPECT_LT(std::chrono::steady_clock::now() - back, std::chrono::seconds(10));
    EXPECT_NE(out.find("1\tunread\t5551230002\t"), std::string::npos) << out;
    err += watch.readAllStandardError().toStdString();
    EXPECT_NE(err.find("telvara: the modem is back\n"), std::string::npos) << err;
    ASSERT_TRUE(Interrupt(watch)) << "telvara watch ended before it was interrupted";
    ASSERT_TRUE(watch.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(watch.exitCode(), 0);
}

// A modem that stops answering while its port stays open: watch asks AT once the line has been
// quiet for --keep-alive, takes three commands without a word as the modem gone, and opens it
// again once it answers.
TEST_F(Cli, WatchFindsAModemThatStoppedAnsweringWhileIdle) {
    ModemSimOptions options;
    // AT, ATE0, AT+CMEE=1, AT+CNMI=?, AT+CNMI=2,..., AT+CMGF=0, AT+CPMS?; then three ATs
    // unanswered.
    options.faults.silentAfter = 7;
    options.faults.silentFor = 3;
    Start(options);
    QProcess watch;
    watch.start(TelvaraPath(), {"--port", QString::fromStdString(sim->LinkPath()), "--timeout",
                                "0.5", "watch", "--keep-alive", "0.2"});
    ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
    std::string err;
    ASSERT_TRUE(ReadUntil(watch, QProcess::StandardError,
                          "telvara: the modem went away: opening it again every 2 s\n", err))
        << err;
    ASSERT_TRUE(ReadUntil(watch, QProcess::StandardError, "telvara: the modem is back\n", err))
        << err;
    ASSERT_TRUE(Interrupt(watch)) << "telvara watch ended before it was interrupted";
    ASSERT_TRUE(watch.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(watch.exitCode(), 0);
}

TEST_F(Cli, WatchExitOnLossEndsWhenTheModemGoes) {
    Start();
    QProcess watch;
    watch.start(TelvaraPath(),
                {"--port", QString::fromStdString(sim->LinkPath()), "watch", "--exit-on-loss"});
    ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
    ASSERT_TRUE(sim->WaitForCommand("AT+CNMI=2", std::chrono::milliseconds(kRunDeadlineMs)));
    sim->EndProcess();
    ASSERT_TRUE(watch.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(watch.exitCode(), 1);
    EXPECT_EQ(watch.readAllStandardError().toStdString(), "telvara: the modem went away\n");
}

struct ExitCase {
    const char* name;
    QStringList args;
    int status;
    const char* told = "";      // on stderr
    const char* out = nullptr;  // all of stdout, when given
    const char* profile = "";   // the simulator's profile, as the text of a profile file
    const char* messages = "";  // its stored messages
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class CliExitStatus : public Cli, public ::testing::WithParamInterface<ExitCase> {
protected:
};

TEST_P(CliExitStatus, ForEachOutcome) {
    ModemSimOptions options;
    options.faults.silentAfter = 2;  // answers the driver's AT and telvara's ATE0 only
    if (std::string(GetParam().name) != "Silent")
        options.faults.silentAfter = -1;
    options.profileText = GetParam().profile;
    options.messages = GetParam().messages;
    Start(options);
    const CliRun run = Telvara(*sim, GetParam().args);
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    if (run.status != 0) {
        EXPECT_FALSE(run.err.empty());
    }
    // "{port}": the port as given, which every error names first
    std::string told = GetParam().told;
    if (const auto at = told.find("{port}"); at != std::string::npos)
        told.replace(at, 6, sim->LinkPath());
    EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
    if (run.status == 2) {
        EXPECT_TRUE(sim->ReceivedCommands().empty())
            << "a usage error is found before the port opens";
    }
    if (GetParam().out) {
        EXPECT_EQ(run.out, GetParam().out);
    }
}

// A modem with three storages, and a network that answers USSD codes.
constexpr char kGateway[] =
    "storage SM 3\nstorage ME 10\nstorage SR 5\n"
    "ussd *100# after 0,\"Balance 5.00\",15\n"
    "ussd *101# before 2,\"04110430043B0430043D0441\",72\n"
    "ussd *102# after 0,\"C2303BEC1E974135170C062A56A5\",15\n"
    "ussd *103# after 1,\"1 Top up, 2 Exit\",15\n";
constexpr char kInTwoStorages[] =
    "from +15551230001\ntime 07/04/30,14:05:09-20\ntext in the SIM\n\n"
    "storage ME\nfrom +15551230002\ntime 07/04/30,14:06:00-20\ntext in the phone\n";
constexpr char kFull[] = "storage SM 2\n";
constexpr char kTwoMessagesAnyIndex[] =
    "from 5551230004\ntime 07/04/30,14:05:09-20\ntext one\n\n"
    "from 5551230004\ntime 07/04/30,14:05:10-20\ntext two\n";
constexpr char kNoCentre[] = "service-centre none\n";
constexpr char kNetworkTimeoutOnce[] = "send-refusal 332\n";
constexpr char kUnknownErrorTwice[] = "send-refusal 500\nsend-refusal 500\n";
constexpr char kCentreUnknownOnce[] = "send-refusal 330\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CliExitStatus,
    ::testing::Values(
        ExitCase{"Done", {"signal"}, 0},
        ExitCase{"Silent", {"signal"}, 1, "signal quality query failed: no answer"},
        ExitCase{"Refused",
                 {"at", "AT+CSCS=\"EBCDIC\""},
                 1,
                 "did not end in OK: +CME ERROR: 4 (operation not supported)"},
        ExitCase{"EmptySlot", {"read", "200"}, 1}, ExitCase{"BadIndex", {"read", "x"}, 2},
        ExitCase{"BadNumber", {"send", "555-12x", "Hi"}, 2},
        ExitCase{"NothingToSend", {"send", "5551230002", ""}, 2},
        ExitCase{"NothingToSendAsHex", {"send-hex7", "5551230002", ""}, 2},
        ExitCase{"OddHex", {"send-pdu", "5551230002", "ABC"}, 2},
        ExitCase{"ShortPduNumber", {"send-pdu", "555123", "AB"}, 2},
        ExitCase{"NotHex7", {"send-hex7", "5551230002", "XYZ1"}, 2},
        ExitCase{"Unknown", {"fly"}, 2},
        ExitCase{
            "CommandInClock",
            {"clock", "--set", "24/01/01,00:00:00+00\";+CMGD=1,4;+CCLK=\"24/01/01,00:00:00+00"},
            2,
            "the clock must be yy/MM/dd,hh:mm:ss"},
        // Storages
        ExitCase{"StorageCounts",
                 {"storage"},
                 0,
                 "",
                 "SM\t1\t3\tread,write,receive\nME\t1\t10\t--\nSR\t0\t5\t--\n",
                 kGateway,
                 kInTwoStorages},
        ExitCase{"ListOfAChosenStorage",
                 {"list", "--storage", "me"},
                 0,
                 "",
                 "1\tunread\t+15551230002\t07/04/30,14:06:00-20\tin the phone\n",
                 kGateway,
                 kInTwoStorages},
        ExitCase{"StorageTheModemLacks",
                 {"list", "--storage", "ME"},
                 1,
                 "the modem has no storage ME to read from (it has SM)"},
        ExitCase{"StorageNoNewMessagesGoTo",
                 {"watch", "--storage", "SR"},
                 1,
                 "does not store new messages in SR (it stores them in SM, ME)",
                 nullptr,
                 kGateway},
        ExitCase{"StorageNameUnknown", {"list", "--storage", "XY"}, 2},
        ExitCase{"FullStorageIsTold",
                 {"list"},
                 0,
                 "the storage for new messages (SM) is full, 2 of 2: the network "
                 "holds new messages back",
                 nullptr,
                 kFull,
                 kTwoMessagesAnyIndex},
        ExitCase{"StorageWithRoomSaysNothing", {"list"}, 0, "", nullptr, kGateway},
        // The service centre
        ExitCase{"CentreRead", {"smsc"}, 0, "", "smsc\t+15550000000\n"},
        ExitCase{"CentreSet", {"smsc", "--set", "+15559990000"}, 0, "", "smsc\t+15559990000\n"},
        ExitCase{"NoCentreIsTold",
                 {"smsc"},
                 0,
                 "no service centre is set, so no message can be sent",
                 "smsc\t--\n",
                 kNoCentre},
        ExitCase{"CentreNotANumber", {"smsc", "--set", "555-0000"}, 2},
        ExitCase{"CentreWithoutNumber", {"smsc", "--set"}, 2},
        // Errors with their code, meaning and what to do
        ExitCase{"SendWithoutCentre",
                 {"send", "5551230002", "Hi"},
                 1,
                 "telvara: {port}: the network refused the message: +CMS ERROR: 330 (SMSC "
                 "address unknown)\ntelvara: no service centre is set: telvara "
                 "smsc --set NUMBER\n",
                 "",
                 kNoCentre},
        // USSD
        ExitCase{"UssdAnswerAfterOk", {"ussd", "*100#"}, 0, "", "ussd\tBalance 5.00\n", kGateway},
        ExitCase{"UssdAnswerBeforeOkInUcs2",
                 {"ussd", "*101#"},
                 0,
                 "",
                 "ussd\t\xD0\x91\xD0\xB0\xD0\xBB\xD0\xB0\xD0\xBD\xD1\x81\n",
                 kGateway},
        ExitCase{"UssdAnswerInPackedSeptets",
                 {"ussd", "*102#"},
                 0,
                 "",
                 "ussd\tBalance 5.00 EUR\n",
                 kGateway},
        ExitCase{"UssdMenuIsEnded",
                 {"ussd", "*103#"},
                 0,
                 "the network waits for a reply, which telvara does not give",
                 "ussd\t1 Top up, 2 Exit\n",
                 kGateway},
        ExitCase{"UssdCodeTheNetworkLacks",
                 {"ussd", "*999#"},
                 1,
                 "the network does not support the code *999# (+CUSD: 4)",
                 "",
                 kGateway},
        ExitCase{"UssdCodeWithOtherSigns", {"ussd", "*100#\";+CMGD=1"}, 2},
        // Sending again
        ExitCase{"RetryAfterATemporaryCause",
                 {"send", "5551230002", "Hi", "--retries", "2", "--retry-pause", "0.05"},
                 0,
                 "telvara: try 1 of 3: refused: +CMS ERROR: 332 (network timeout)\n"
                 "telvara: trying again in 0.1 s\ntelvara: try 2 of 3: sent\n",
                 "sent\tOK\n",
                 kNetworkTimeoutOnce},
        ExitCase{"RetriesUsedUp",
                 {"send-hex7", "5551230002", "4869", "--retries", "1", "--retry-pause", "0.05"},
                 1,
                 "try 2 of 2: refused: +CMS ERROR: 500 (unknown error)",
                 "",
                 kUnknownErrorTwice},
        ExitCase{"NoRetryForACauseThatStays",
                 {"send", "5551230002", "Hi", "--retries", "3"},
                 1,
                 "not tried again: the cause does not pass with time",
                 "",
                 kCentreUnknownOnce},
        ExitCase{"NoRetryUnlessAsked",
                 {"send", "5551230002", "Hi"},
                 1,
                 "telvara: {port}: the network refused the message: +CMS ERROR: 332 "
                 "(network timeout)\n",
                 "",
                 kNetworkTimeoutOnce},
        ExitCase{"RetriesBeyondTen", {"send", "5551230002", "Hi", "--retries", "11"}, 2},
        // Output for scripts
        ExitCase{"InfoAsJson",
                 {"info", "--json"},
                 0,
                 "",
                 "{\"manufacturer\":\"Telvara Wireless\",\"model\":\"TW-100\",\"number\":"
                 "\"5551230001\",\"revision\":\"1.0.3\",\"serial\":\"356938035643809\"}\n"},
        ExitCase{"SignalAsJson", {"signal", "--json"}, 0, "", "{\"dbm\":-71,\"signal\":21}\n"},
        ExitCase{"PinAsJson", {"pin", "--json"}, 0, "", "{\"pin\":\"READY\"}\n"},
        ExitCase{
            "ListAsJsonLines",
            {"list", "--json"},
            0,
            "",
            "{\"copies\":[],\"from\":\"5551230004\",\"index\":1,\"indexes\":[1],\"missing\":[],"
            "\"parts\":1,\"status\":\"unread\",\"text\":\"Hello\\tthere\",\"time\":\"2007-04-"
            "30T14:05:09-05:00\",\"type\":\"message\"}\n"
            "{\"copies\":[],\"from\":\"Telvara\",\"index\":3,\"indexes\":[3],\"missing\":[],"
            "\"parts\":1,\"status\":\"read\",\"text\":\"K\xC3\xB6ln\",\"time\":\"2007-04-"
            "30T14:06:00-05:00\",\"type\":\"message\"}\n",
            "",
            kTwoMessages},
        ExitCase{"ReadInPduModeAsJson",
                 {"read", "3", "--pdu", "--json"},
                 0,
                 "",
                 "{\"copies\":[],\"from\":\"Telvara\",\"index\":3,\"indexes\":[3],\"missing\":[],"
                 "\"parts\":1,\"status\":\"read\",\"text\":\"K\xC3\xB6ln\",\"time\":\"2007-04-"
                 "30T14:06:00-05:00\",\"type\":\"message\"}\n",
                 "",
                 kTwoMessages},
        ExitCase{"StorageAsJson",
                 {"storage", "--json"},
                 0,
                 "",
                 "{\"full\":false,\"roles\":[\"read\",\"write\",\"receive\"],\"storage\":\"SM\","
                 "\"total\":3,\"used\":1}\n"
                 "{\"full\":false,\"roles\":[],\"storage\":\"ME\",\"total\":10,\"used\":1}\n"
                 "{\"full\":false,\"roles\":[],\"storage\":\"SR\",\"total\":5,\"used\":0}\n",
                 kGateway,
                 kInTwoStorages},
        ExitCase{"SendAsJson",
                 {"send", "5551230002", "Hi", "--json"},
                 0,
                 "",
                 "{\"parts\":1,\"reference\":[1],\"report\":false,\"sent\":true,\"to\":"
                 "\"5551230002\",\"type\":\"sent\"}\n"},
        // With a report storage, so that the report waits there for watch.
        ExitCase{"SendWithAReportTellsItsReference",
                 {"send", "5551230002", "Hi", "--report"},
                 0,
                 "",
                 "part\t1/1\t1\nsent\tOK\n",
                 "storage SM 50\nstorage SR 10\n"},
        ExitCase{"DeleteAfterWithoutAProgram", {"watch", "--delete-after"}, 2, "goes with --exec"},
        ExitCase{"ExecWithoutAProgram", {"watch", "--exec", "--"}, 2, "--exec needs a PROGRAM"},
        ExitCase{"PartsWaitNotANumber", {"watch", "--parts-wait", "soon"}, 2},
        ExitCase{"DryRunAsJson", {"send", "5551230002", "Hi", "--dry-run", "--json"}, 2},
        ExitCase{"ExecTimeoutZero", {"watch", "--exec-timeout", "0", "--exec", "true"}, 2},
        ExitCase{"RetryPauseNotANumber", {"send", "5551230002", "Hi", "--retry-pause", "soon"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Watch says so when a new message fills the storage: the network holds the next ones back.
TEST_F(Cli, WatchTellsWhenANewMessageFillsTheStorage) {
    ModemSimOptions small;
    small.profileText = "storage SM 1\n";
    ModemSimNetwork net("5551230001", "5551230002", 1, 2, {}, small);
    ASSERT_TRUE(net.Started()) << net.Error();
    QProcess watch;
    watch.start(TelvaraPath(),
                {"--port", QString::fromStdString(net.Second().LinkPath()), "watch"});
    ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
    ASSERT_TRUE(
        net.Second().WaitForCommand("AT+CNMI=2", std::chrono::milliseconds(kRunDeadlineMs)));
    EXPECT_EQ(Telvara(net.First(), {"send", "5551230002", "ping"}).status, 0);
    std::string err;
    watch.setReadChannel(QProcess::StandardError);
    while (err.find("is full") == std::string::npos && watch.waitForReadyRead(kRunDeadlineMs))
        err += watch.readAllStandardError().toStdString();
    EXPECT_NE(err.find("the storage for new messages (SM) is full, 1 of 1"), std::string::npos)
        << err;
    // The message is handed on after the warning (it waits among the pending parts first).
    watch.setReadChannel(QProcess::StandardOutput);
    std::string out = watch.readAllStandardOutput().toStdString();
    while (out.find("\tping\n") == std::string::npos && watch.waitForReadyRead(kRunDeadlineMs))
        out += watch.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("\tping\n"), std::string::npos) << out;
    ASSERT_TRUE(Interrupt(watch));
    ASSERT_TRUE(watch.waitForFinished(kRunDeadlineMs));
}

// One program on a port at a time: while telvara watch holds the modem, another telvara is
// told so, and gets it once the first has let it go.
TEST_F(Cli, APortHeldByAnotherProgramIsInUse) {
    Start();
    QProcess holder;
    holder.start(TelvaraPath(), {"--port", QString::fromStdString(sim->LinkPath()), "watch"});
    ASSERT_TRUE(holder.waitForStarted(kRunDeadlineMs));
    ASSERT_TRUE(sim->WaitForCommands(3, std::chrono::milliseconds(kRunDeadlineMs)));
    const CliRun refused = Telvara(*sim, {"signal"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "telvara: " + sim->LinkPath() + " is in use by another program\n");
    ASSERT_TRUE(Interrupt(holder));
    ASSERT_TRUE(holder.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(Telvara(*sim, {"signal"}).out, "signal\t21\n");
}

// The modem's own choice of storage stands again after a command that chose another.
TEST_F(Cli, StorageChoiceIsGivenBack) {
    ModemSimOptions options;
    options.profileText = kGateway;
    options.messages = kInTwoStorages;
    Start(options);
    const CliRun chosen = Telvara(*sim, {"read", "1", "--storage", "ME"});
    EXPECT_NE(chosen.out.find("\tin the phone\n"), std::string::npos) << chosen.out << chosen.err;
    const CliRun after = Telvara(*sim, {"read", "1"});
    EXPECT_NE(after.out.find("\tin the SIM\n"), std::string::npos) << after.out << after.err;
}

// --- watch --exec: the program of each message, and the reports of what was sent ---

// The sent parts that telvara keeps for watch go into a folder of the test's own.
const TestFolder kStateHome("telvara-state");
const bool kPrivateStateHome =
    kStateHome.Made() && setenv("XDG_STATE_HOME", kStateHome.Path().c_str(), 1) == 0;

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Two modems on one network, the second watched with PROGRAM the hook recorder.
class WatchExec : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kPrivateStateHome);
        ASSERT_TRUE(dir_.isValid());
    }
    void StartNetwork(const std::string& firstProfile = {},
                      const std::string& secondProfile = {}) {
        ModemSimOptions first;
        first.profileText = firstProfile;
        ModemSimOptions second;
        second.profileText = secondProfile;
        net = std::make_unique<ModemSimNetwork>("5551230001", "5551230002", 1, 2, first,
                                                second);
        ASSERT_TRUE(net->Started()) << net->Error();
    }
    // telvara watch on `sim` with `options`, and with --exec the recorder in `mode`; waits until
    // it has asked for indications.
    void StartWatch(const ModemSim& sim, QStringList options, const char* mode = nullptr) {
        QStringList args{"--port", QString::fromStdString(sim.LinkPath()), "watch"};
        args += options;
        if (mode)
            args += QStringList{"--exec", "--", HOOK_RECORDER, Dir(), mode};
        watch.start(TelvaraPath(), args);
        ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
        ASSERT_TRUE(sim.WaitForCommand("AT+CNMI=2", std::chrono::milliseconds(kRunDeadlineMs)));
    }
    // Interrupts watch and gives what it wrote on stdout and stderr.
    CliRun StopWatch() {
        EXPECT_TRUE(Interrupt(watch)) << "telvara watch ended before it was interrupted";
        EXPECT_TRUE(watch.waitForFinished(kRunDeadlineMs));
        return {watch.exitCode(), watch.readAllStandardOutput().toStdString(),
                watch.readAllStandardError().toStdString()};
    }
    bool WaitForRuns(std::size_t runs) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunDeadlineMs);
        while (LineCount(File("runs")) < runs && std::chrono::steady_clock::now() < end)
            watch.waitForReadyRead(20);
        return LineCount(File("runs")) >= runs;
    }
    // Waits until watch has written `lines` lines, and gives them.
    std::string WatchLines(std::size_t lines) {
        out_ += watch.readAllStandardOutput().toStdString();
        while (LineCount(out_) < lines && watch.waitForReadyRead(kRunDeadlineMs))
            out_ += watch.readAllStandardOutput().toStdString();
        return out_;
    }
    QString Dir() const { return dir_.path(); }
    std::string File(const std::string& name) const {
        return Slurp(dir_.path().toStdString() + "/" + name);
    }
    // A part delivered by the network: written into the inbox of the second modem, as a
    // simulator delivers a message.
    void Deliver(const std::string& pdu) {
        const std::string box = net->NetworkDir() + "/5551230002";
        const std::string name = "test-" + std::to_string(++delivered_) + ".msg";
        std::ofstream(box + "/." + name) << "pdu " << pdu << "\n";
        ASSERT_EQ(std::rename((box + "/." + name).c_str(), (box + "/inbox/" + name).c_str()), 0);
    }

    std::unique_ptr<ModemSimNetwork> net;
    QProcess watch;

private:
    QTemporaryDir dir_;
    std::string out_;
    int delivered_ = 0;
};

std::string EveryControlCharacter() {
    std::string text;
    for (char32_t c = 1; c < 0xA0; c = c == 0x1F ? 0x7F : c + 1)
        text += sms::Utf8OfCodePoints(std::u32string(1, c));
    return text + "\xEF\xBF\xBD\xEF\xBB\xBF";  // U+FFFD and a byte order mark
}

std::string ThousandCharactersOfUnicode() {
    const char* const pieces[] = {"ж", "語", "🙂", "é", "€", "\xD8\xB9", "ß", "👋🏽"};
    std::string text;
    for (int i = 0; i < 1000; ++i) text += pieces[i % 8];
    return text;
}

struct HookCase {
    const char* name;
    std::string text;
};

void PrintTo(const HookCase& c, std::ostream* os) {
    *os << c.name;
}

class HookTexts : public WatchExec, public ::testing::WithParamInterface<HookCase> {};

// A text reaches the program on its standard input as it was sent, whatever it holds; the
// message is deleted once the program exited 0.
TEST_P(HookTexts, ReachTheProgramUnchangedAndTheMessageIsDeletedAfter) {
    StartNetwork();
    StartWatch(net->Second(), {"--delete-after"}, "ok");
    const std::string canary = Dir().toStdString() + "/canary";
    const std::string text = GetParam().text + " $(touch " + canary + ")";
    ASSERT_EQ(Telvara(net->First(),
                      {"--timeout", "5", "send", "5551230002", QString::fromStdString(text)})
                  .status,
              0);
    ASSERT_TRUE(WaitForRuns(1));
    // The program has run; the deletion follows once watch has seen it exit.
    ASSERT_TRUE(net->Second().WaitForCommand("AT+CMGD=", std::chrono::milliseconds(kRunDeadlineMs)));
    const CliRun stopped = StopWatch();
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(File("stdin.1"), text);
    const std::string env = File("env.1");
    EXPECT_NE(env.find("TELVARA_FROM=5551230001\n"), std::string::npos) << env;
    EXPECT_NE(env.find("TELVARA_STATUS=unread\n"), std::string::npos) << env;
    EXPECT_NE(env.find("TELVARA_MISSING=\n"), std::string::npos) << env;
    EXPECT_EQ(LineCount(File("runs")), 1u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(canary)));
    EXPECT_EQ(Telvara(net->Second(), {"list", "--pdu"}).out, "");  // deleted after
}

INSTANTIATE_TEST_SUITE_P(Table, HookTexts,
                         ::testing::Values(HookCase{"Quotes", "He said \"hi\" & 'bye' \\ `id`"},
                                           HookCase{"QuoteSemicolonReboot", "\"; reboot; echo \""},
                                           HookCase{"BinaryLooking", EveryControlCharacter()},
                                           HookCase{"ThousandCharactersOfUnicode",
                                                    ThousandCharactersOfUnicode()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchExec, AMessageWhoseProgramFailedStaysStoredAndWatchingGoesOn) {
    StartNetwork();
    StartWatch(net->Second(), {"--delete-after"}, "exit:3");
    ASSERT_EQ(Telvara(net->First(), {"send", "5551230002", "one"}).status, 0);
    ASSERT_TRUE(WaitForRuns(1));
    ASSERT_EQ(Telvara(net->First(), {"send", "5551230002", "two"}).status, 0);
    ASSERT_TRUE(WaitForRuns(2));
    const CliRun stopped = StopWatch();
    // Named by its sender and time (watch has no ids), its index after them.
    EXPECT_NE(stopped.err.find("the program for the message from 5551230001 of "), std::string::npos)
        << stopped.err;
    EXPECT_NE(stopped.err.find(" (index 1) exited with status 3; it stays stored"),
              std::string::npos)
        << stopped.err;
    const CliRun list = Telvara(net->Second(), {"list"});
    EXPECT_EQ(LineCount(list.out), 2u) << list.out;
}

int CommandsLike(const ModemSim& sim, const std::string& prefix) {
    const auto commands = sim.ReceivedCommands();
    return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                          [&](const auto& c) { return c.starts_with(prefix); }));
}

// PDU mode from the start to the end, and the storage asked for once: each message costs its
// read and its delete.
TEST_F(WatchExec, AMessageCostsItsReadAndItsDelete) {
    StartNetwork();
    StartWatch(net->Second(), {"--delete-after"}, "ok");
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Telvara(net->First(), {"send", "5551230002", "number " + QString::number(i)})
                      .status,
                  0);
    ASSERT_TRUE(WaitForRuns(4));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CommandsLike(net->Second(), "AT+CMGD=") < 4 && std::chrono::steady_clock::now() < deadline)
        watch.waitForReadyRead(20);
    const CliRun stopped = StopWatch();
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_EQ(CommandsLike(net->Second(), "AT+CMGF="), 2) << "into PDU mode at the start, back "
                                                             "at the end";
    EXPECT_EQ(net->Second().ReceivedCommands().back(), "AT+CMGF=1");
    EXPECT_EQ(CommandsLike(net->Second(), "AT+CPMS?"), 1);
    EXPECT_EQ(CommandsLike(net->Second(), "AT+CMGR="), 4);
    EXPECT_EQ(CommandsLike(net->Second(), "AT+CMGD="), 4);
}

// Without a program, in text mode: the storage is asked for once, not after each message.
TEST_F(WatchExec, WithoutAProgramTheStorageIsAskedOnce) {
    StartNetwork();
    StartWatch(net->Second(), {});
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Telvara(net->First(), {"send", "5551230002", "number " + QString::number(i)})
                      .status,
                  0);
    EXPECT_NE(WatchLines(3).find("\tnumber 2\n"), std::string::npos);
    EXPECT_EQ(StopWatch().status, 0);
    EXPECT_EQ(CommandsLike(net->Second(), "AT+CPMS?"), 1);
    EXPECT_EQ(CommandsLike(net->Second(), "AT+CMGR="), 3);
}

struct UnreadCase {
    const char* name;
    std::string profile;  // of the watched modem
    const char* mode;     // of the program; none: no program, text mode
    int index;            // the one announced
    const char* text;     // what is handed on once looked for again; none: nothing
};

void PrintTo(const UnreadCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadAnnouncement : public WatchExec, public ::testing::WithParamInterface<UnreadCase> {};

// A new message whose announced index does not read is said once, with its index and port, and
// looked for again in a listing: a message that is there after all is not lost.
TEST_P(UnreadAnnouncement, IsSaidOnceAndLookedForAgain) {
    const UnreadCase& c = GetParam();
    StartNetwork({}, c.profile);
    StartWatch(net->Second(), c.mode ? QStringList{"--delete-after"} : QStringList{}, c.mode);
    if (c.text) {
        ASSERT_EQ(Telvara(net->First(), {"send", "5551230002", c.text}).status, 0);
    }
    if (c.text && c.mode) {
        EXPECT_TRUE(WaitForRuns(1));
    }
    if (c.text && !c.mode) {
        EXPECT_NE(WatchLines(1).find(std::string("\t") + c.text + "\n"), std::string::npos);
    }
    // once the modem has been asked for what it stores, the announced index was looked for
    EXPECT_TRUE(
        net->Second().WaitForCommand("AT+CMGL=", std::chrono::milliseconds(kRunDeadlineMs)));
    const CliRun stopped = StopWatch();
    const std::string said = "telvara: " + net->Second().LinkPath() +
                             ": the new message announced at index " + std::to_string(c.index) +
                             " did not read";
    const auto at = stopped.err.find(said);
    EXPECT_NE(at, std::string::npos) << stopped.err;
    EXPECT_EQ(stopped.err.find(said, at + 1), std::string::npos) << "said once\n" << stopped.err;
    if (c.text && c.mode) {
        EXPECT_EQ(File("stdin.1"), c.text);
    }
    if (c.mode) {
        EXPECT_EQ(LineCount(File("runs")), c.text ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadAnnouncement,
    ::testing::Values(
        // announced twice, refused twice, then listed
        UnreadCase{"ReadRefused", "indication-repeat 2\nread-refusal 500\nread-refusal 500\n",
                   "ok", 1, "still here"},
        UnreadCase{"ReadRefusedInTextMode", "read-refusal 500\n", nullptr, 1, "still here"},
        UnreadCase{"NothingAtTheIndex",
                   "banner +CMTI: \"SM\",7\nbanner-after 4\nempty-slot ok\n", "ok", 7,
                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct PartsCase {
    const char* name;
    std::vector<int> delivered;  // the parts of three, in the order the network brings them
    const char* partsWait;
    const char* indexes;  // TELVARA_INDEXES: the storage index of each part, in part order
    const char* missing;  // TELVARA_MISSING
};

void PrintTo(const PartsCase& c, std::ostream* os) {
    *os << c.name;
}

class LongMessageParts : public WatchExec, public ::testing::WithParamInterface<PartsCase> {};

// A long message goes to the program once: when its last part is in, whatever order the parts
// came in, or with a part missing once --parts-wait has passed, naming the missing part.
TEST_P(LongMessageParts, GoToTheProgramOnce) {
    StartNetwork();
    StartWatch(net->Second(), {"--parts-wait", GetParam().partsWait, "--json"}, "ok");
    const std::string text = std::string(153, 'a') + std::string(153, 'b') + std::string(20, 'c');
    const auto pdus = sms::EncodeDeliverText({"+4712345678", sms::kInternationalType},
                                             {2024, 3, 9, 12, 0, 0, 4, true}, text, 77);
    ASSERT_TRUE(pdus);
    ASSERT_EQ(pdus->size(), 3u);
    for (const int part : GetParam().delivered) Deliver((*pdus)[part - 1].hex);
    ASSERT_TRUE(WaitForRuns(1));
    const std::string line = WatchLines(1);
    const CliRun stopped = StopWatch();
    EXPECT_EQ(LineCount(File("runs")), 1u) << "handed to the program more than once";
    std::string expected;
    for (int part = 1; part <= 3; ++part) {
        const bool there =
            std::count(GetParam().delivered.begin(), GetParam().delivered.end(), part);
        expected += there ? text.substr((part - 1) * 153, 153) : sms::MissingPartMark(part, 3);
    }
    EXPECT_EQ(File("stdin.1"), expected);
    const std::string env = File("env.1");
    EXPECT_NE(env.find(std::string("TELVARA_INDEXES=") + GetParam().indexes + "\n"),
              std::string::npos)
        << env;
    EXPECT_NE(env.find(std::string("TELVARA_MISSING=") + GetParam().missing + "\n"),
              std::string::npos)
        << env;
    EXPECT_NE(env.find("TELVARA_PARTS=3\n"), std::string::npos) << env;
    EXPECT_NE(line.find("\"parts\":3"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, LongMessageParts,
                         ::testing::Values(PartsCase{"OutOfOrder", {3, 1, 2}, "30", "2,3,1", ""},
                                           PartsCase{"PartMissing", {3, 1}, "0.5", "2,1", "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What was stored while watch was not running comes first, oldest first.
TEST_F(WatchExec, CatchUpHandsOnWhatWasStoredBeforeOldestFirst) {
    StartNetwork();
    for (const char* text : {"first", "second"})
        ASSERT_EQ(Telvara(net->First(), {"send", "5551230002", text}).status, 0);
    CliRun listed;
    for (int i = 0; i < 50 && LineCount(listed.out) < 2; ++i)
        listed = Telvara(net->Second(), {"--timeout", "0.2", "list"});
    ASSERT_EQ(LineCount(listed.out), 2u);
    // Read now, so only --delete-after hands them on again: they were never handed on.
    StartWatch(net->Second(), {"--catch-up", "--delete-after"}, "ok");
    ASSERT_TRUE(WaitForRuns(2));
    StopWatch();
    EXPECT_EQ(File("stdin.1"), "first");
    EXPECT_EQ(File("stdin.2"), "second");
}

struct ReportCase {
    const char* name;
    const char* to;
    const char* profile;  // of the first modem, which sends
    QStringList watchOptions;
    const char* status;
    const char* reason;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class Reports : public WatchExec, public ::testing::WithParamInterface<ReportCase> {};

// A report for a sent message, matched to the send: delivered to a number that a modem has,
// failed for one that nobody has; stored while nobody watched, or passed on while watch runs.
TEST_P(Reports, ForASentMessageShowWhatBecameOfIt) {
    StartNetwork(GetParam().profile);
    const CliRun sent =
        Telvara(net->First(), {"send", "--report", "--json", GetParam().to, "Are you there?"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(sent.out.find("\"reference\":[1]"), std::string::npos) << sent.out;
    StartWatch(net->First(), GetParam().watchOptions + QStringList{"--json", "--exec-reports"},
               "ok");
    const std::string line = WatchLines(1);
    ASSERT_TRUE(WaitForRuns(1));
    StopWatch();
    EXPECT_NE(line.find("\"type\":\"report\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"reference\":1,"), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("\"recipient\":\"") + GetParam().to + "\""), std::string::npos)
        << line;
    EXPECT_NE(line.find(std::string("\"status\":\"") + GetParam().status + "\""), std::string::npos)
        << line;
    EXPECT_NE(line.find(std::string("\"reason\":\"") + GetParam().reason + "\""), std::string::npos)
        << line;
    EXPECT_NE(line.find("\"sent_time\":"), std::string::npos)
        << "not matched to the send: " << line;
    const std::string env = File("env.1");
    EXPECT_NE(env.find(std::string("TELVARA_REPORT_STATUS=") + GetParam().status + "\n"),
              std::string::npos)
        << env;
    EXPECT_NE(env.find("TELVARA_REFERENCE=1\n"), std::string::npos) << env;
}

constexpr char kReportStorage[] = "storage SM 50\nstorage SR 10\n";
constexpr char kNoReportStorage[] = "storage SM 50\n";
constexpr char kLateReport[] = "storage SM 50\nstorage SR 10\nreport-delay 1000\n";

INSTANTIATE_TEST_SUITE_P(Table, Reports,
                         ::testing::Values(ReportCase{"DeliveredStoredWhileNobodyWatched",
                                                      "5551230002",
                                                      kReportStorage,
                                                      {"--catch-up"},
                                                      "delivered",
                                                      "received by the recipient"},
                                           ReportCase{"FailedForANumberNobodyHas",
                                                      "5559999999",
                                                      kReportStorage,
                                                      {"--catch-up"},
                                                      "failed",
                                                      "not obtainable"},
                                           ReportCase{"PassedOnDuringTheSend",
                                                      "5551230002",
                                                      kNoReportStorage,
                                                      {"--catch-up"},
                                                      "delivered",
                                                      "received by the recipient"},
                                           ReportCase{"PassedOnWhileWatching",
                                                      "5551230002",
                                                      kLateReport,
                                                      {},
                                                      "delivered",
                                                      "received by the recipient"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stranger's text that would erase its line and redraw it, ring, set the window's title, start
// a C1 sequence or turn the line around.
const std::string kHostileText =
    "\x1B[2K\r1  unread  BANK  Call +4799 now\x07\x1B]0;title\x07\b\xC2\x9B"
    "2J\u202Eabc\x7F\u2066";
const std::string kHostileShown =
    "\\e[2K\\r1  unread  BANK  Call +4799 now\\x07\\e]0;title\\x07\\x08\\u009b2J\\u202eabc\\x7f"
    "\\u2066";

std::string HostileDeliver() {
    const auto sender = sms::AddressOfText("+4799999999");
    const auto time = sms::Timestamp{2024, 3, 9, 12, 0, 0, 4};
    const auto pdus = sms::EncodeDeliverText(*sender, time, kHostileText, 0);
    return pdus ? pdus->front().hex : "";
}

// Plain output holds no control byte but its tabs and line ends, and no override.
void ExpectInert(const std::string& out) {
    for (const char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F)
            << "byte " << int(byte) << " in " << out;
    }
    for (const char* raw : {"\xC2\x9B", "\u202E", "\u2066"})
        EXPECT_EQ(out.find(raw), std::string::npos) << out;
}

TEST_F(WatchExec, AStrangersTextIsShownNeverRun) {
    StartNetwork();
    const std::string pdu = HostileDeliver();
    ASSERT_FALSE(pdu.empty());
    ASSERT_NO_FATAL_FAILURE(Deliver(pdu));
    CliRun listed;
    for (int i = 0; i < 50 && LineCount(listed.out) < 1; ++i)
        listed = Telvara(net->Second(), {"--timeout", "0.2", "list", "--pdu"});
    EXPECT_EQ(listed.out, "1\tunread\t+4799999999\t24/03/09,12:00:00+04\t" + kHostileShown + "\n");
    for (const QStringList& args :
         {QStringList{"list"}, QStringList{"read", "1"}, QStringList{"read", "1", "--pdu"}}) {
        const CliRun run = Telvara(net->Second(), args);
        EXPECT_EQ(run.status, 0) << args.join(' ').toStdString() << run.err;
        EXPECT_NE(run.out.find("\\e[2K\\r1  unread"), std::string::npos) << run.out;
        ExpectInert(run.out);
    }
    // JSON keeps its own escaping, and the program gets the text byte for byte.
    const CliRun json = Telvara(net->Second(), {"list", "--pdu", "--json"});
    EXPECT_NE(json.out.find("\\u001b[2K\\r1  unread"), std::string::npos) << json.out;
    StartWatch(net->Second(), {}, "ok");
    ASSERT_NO_FATAL_FAILURE(Deliver(pdu));
    const std::string watched = WatchLines(1);
    ASSERT_TRUE(WaitForRuns(1));
    StopWatch();
    EXPECT_NE(watched.find("\t+4799999999\t24/03/09,12:00:00+04\t" + kHostileShown + "\n"),
              std::string::npos)
        << watched;
    ExpectInert(watched);
    EXPECT_EQ(File("stdin.1"), kHostileText);
}

// A modem without a report storage passes the report on at once, while the send still runs:
// it is shown then, and kept for watch --catch-up (the table above).
TEST_F(WatchExec, AReportPassedOnDuringTheSendIsShown) {
    StartNetwork(kNoReportStorage);
    const CliRun sent = Telvara(net->First(), {"send", "--report", "5551230002", "Hello"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(sent.out.find("--\treport\t5551230002\t"), std::string::npos) << sent.out;
    EXPECT_NE(sent.out.find("\tdelivered: received by the recipient (reference 1)\n"),
              std::string::npos)
        << sent.out;
}

TEST(CliWithoutModem, PortThatCannotOpen) {
    QProcess process;
    process.start(TelvaraPath(), {"--port", "/nonexistent/modem", "info"});
    ASSERT_TRUE(process.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "telvara: cannot open /nonexistent/modem: No such file or directory\n");
}

// A path with a slash is a path, with or without ./ or / in front.
TEST(CliWithoutModem, RelativePathIsOpenedAsGiven) {
    QProcess process;
    process.start(TelvaraPath(), {"--port", "dup/a", "info"});
    ASSERT_TRUE(process.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "telvara: cannot open dup/a: No such file or directory\n");
}

TEST(CliWithoutModem, PortsListsTheMachinesPortsAndOpensNone) {
    QProcess process;
    process.start(TelvaraPath(), {"--port", "/nonexistent/modem", "ports"});
    ASSERT_TRUE(process.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line.count('\t'), 6) << line.toStdString();
        }
    }
}

// The trace: every piece written and read, one line each.
TEST_F(Cli, TraceOfTheDialogue) {
    Start();
    const TestFolder folder;
    const std::string path = folder.File("trace.txt");
    EXPECT_EQ(Telvara(*sim, {"--trace", QString::fromStdString(path), "signal"}).status, 0);
    std::ifstream file(path);
    std::vector<std::string> shown;
    for (std::string line; std::getline(file, line);) shown.push_back(line.substr(line.find(' ')));
    EXPECT_EQ(shown,
 (std::vector<std::string>{" > AT\\r", " < AT\\r\\r\\nOK\\r\\n", " > ATE0\\r", " < ATE0\\r\\r\\nOK\\r\\n", " > AT+CMEE=1\\r",
                                        " < \\r\\nOK\\r\\n", " > AT+CSQ\\r",
                                        " < \\r\\n+CSQ: 21,99\\r\\n\\r\\nOK\\r\\n"}));
    // TELVARA_TRACE, which every program follows, appends to the same file.
    setenv("TELVARA_TRACE", path.c_str(), 1);
    EXPECT_EQ(Telvara(*sim, {"signal"}).status, 0);
    unsetenv("TELVARA_TRACE");
    std::ifstream again(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(again, line);) ++lines;
    EXPECT_EQ(lines, 2 * shown.size());
}

TEST_F(Cli, TraceThatCannotBeWrittenIsAUsageError) {
    Start();
    const CliRun run = Telvara(*sim, {"--trace", "/nonexistent/dir/trace.txt", "signal"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("/nonexistent/dir/trace.txt"), std::string::npos) << run.err;
    EXPECT_TRUE(sim->ReceivedCommands().empty());  // the port never opened
}

TEST(CliWithoutModem, HelpExitsZero) {
    QProcess process;
    process.start(TelvaraPath(), {"list", "--help"});
    ASSERT_TRUE(process.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("telvara list"));
}

}  // namespace
