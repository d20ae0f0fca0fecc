// telvara run as a program against the simulator: its output and exit statuses.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "modem_sim_process.h"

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
    options.faults.silentAfter =
        4;  // ATE0, AT+CMEE=1, AT+CGMI, AT+CGMM; then AT+CGMR goes unanswered
    options.faults.silentFor = 1;
    Start(options);
    const CliRun run = Telvara(*sim, {"info"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "manufacturer\tTelvara Wireless\nmodel\tTW-100\n"
              "serial\t356938035643809\nnumber\t5551230001\n");
    EXPECT_EQ(run.err, "telvara: the revision query failed: no answer\n");
}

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
    EXPECT_EQ(gone.err,
              "telvara: no message read at index 3: +CMS ERROR: 321 (invalid memory index)\n");
}

TEST_F(Cli, AtTransaction) {
    Start();
    const CliRun run = Telvara(*sim, {"at", "AT+CGMI", "1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Telvara Wireless\n");
    EXPECT_EQ(Telvara(*sim, {"at", "AT+NOPE"}).status, 1);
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
    // Watch has asked for indications once the simulator has seen its AT+CNMI (after ATE0 and
    // AT+CMEE=1).
    ASSERT_TRUE(net.Second().WaitForCommands(3, std::chrono::milliseconds(kRunDeadlineMs)));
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
    std::string ProfileFile() const {
        if (!*GetParam().profile)
            return {};
        const std::string path = testing::TempDir() + GetParam().name + ".profile";
        std::ofstream(path) << GetParam().profile;
        return path;
    }
};

TEST_P(CliExitStatus, ForEachOutcome) {
    ModemSimOptions options;
    options.faults.silentAfter = 1;  // answers telvara's ATE0 only
    if (std::string(GetParam().name) != "Silent")
        options.faults.silentAfter = -1;
    options.profile = ProfileFile();
    options.messages = GetParam().messages;
    Start(options);
    const CliRun run = Telvara(*sim, GetParam().args);
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    if (run.status != 0) {
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_NE(run.err.find(GetParam().told), std::string::npos) << run.err;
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
        ExitCase{"BadNumber", {"send", "555-123", "Hi"}, 2},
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
                 "telvara: the network refused the message: +CMS ERROR: 330 (SMSC "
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
                 "telvara: the network refused the message: +CMS ERROR: 332 "
                 "(network timeout)\n",
                 "",
                 kNetworkTimeoutOnce},
        ExitCase{"RetriesBeyondTen", {"send", "5551230002", "Hi", "--retries", "11"}, 2},
        ExitCase{"RetryPauseNotANumber", {"send", "5551230002", "Hi", "--retry-pause", "soon"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Watch says so when a new message fills the storage: the network holds the next ones back.
TEST_F(Cli, WatchTellsWhenANewMessageFillsTheStorage) {
    const std::string profile = testing::TempDir() + "one-slot.profile";
    std::ofstream(profile) << "storage SM 1\n";
    ModemSimOptions small;
    small.profile = profile;
    ModemSimNetwork net("5551230001", "5551230002", 1, 2, {}, small);
    ASSERT_TRUE(net.Started()) << net.Error();
    QProcess watch;
    watch.start(TelvaraPath(),
                {"--port", QString::fromStdString(net.Second().LinkPath()), "watch"});
    ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
    ASSERT_TRUE(net.Second().WaitForCommands(3, std::chrono::milliseconds(kRunDeadlineMs)));
    EXPECT_EQ(Telvara(net.First(), {"send", "5551230002", "ping"}).status, 0);
    std::string err;
    watch.setReadChannel(QProcess::StandardError);
    while (err.find("is full") == std::string::npos && watch.waitForReadyRead(kRunDeadlineMs))
        err += watch.readAllStandardError().toStdString();
    EXPECT_NE(err.find("the storage for new messages (SM) is full, 1 of 1"), std::string::npos)
        << err;
    EXPECT_NE(watch.readAllStandardOutput().toStdString().find("\tping\n"), std::string::npos);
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
              "telvara: COM1 (" + sim->LinkPath() + ") is in use by another program\n");
    ASSERT_TRUE(Interrupt(holder));
    ASSERT_TRUE(holder.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(Telvara(*sim, {"signal"}).out, "signal\t21\n");
}

// The modem's own choice of storage stands again after a command that chose another.
TEST_F(Cli, StorageChoiceIsGivenBack) {
    const std::string profile = testing::TempDir() + "storages.profile";
    std::ofstream(profile) << kGateway;
    ModemSimOptions options;
    options.profile = profile;
    options.messages = kInTwoStorages;
    Start(options);
    const CliRun chosen = Telvara(*sim, {"read", "1", "--storage", "ME"});
    EXPECT_NE(chosen.out.find("\tin the phone\n"), std::string::npos) << chosen.out << chosen.err;
    const CliRun after = Telvara(*sim, {"read", "1"});
    EXPECT_NE(after.out.find("\tin the SIM\n"), std::string::npos) << after.out << after.err;
}

TEST(CliWithoutModem, PortThatCannotOpen) {
    QProcess process;
    process.start(TelvaraPath(), {"--port", "/nonexistent/modem", "info"});
    ASSERT_TRUE(process.waitForFinished(kRunDeadlineMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "telvara: cannot open COM1 (/nonexistent/modem): No such file or directory\n");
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
    const std::string path = testing::TempDir() + "telvara-trace.txt";
    std::remove(path.c_str());
    EXPECT_EQ(Telvara(*sim, {"--trace", QString::fromStdString(path), "signal"}).status, 0);
    std::ifstream file(path);
    std::vector<std::string> shown;
    for (std::string line; std::getline(file, line);) shown.push_back(line.substr(line.find(' ')));
    EXPECT_EQ(shown,
              (std::vector<std::string>{" > ATE0\\r", " < ATE0\\r\\r\\nOK\\r\\n", " > AT+CMEE=1\\r",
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
    std::remove(path.c_str());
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
