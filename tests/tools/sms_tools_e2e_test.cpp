// modem-sim standing in for a modem under the SMS tools that users already run: the command
// sequences that a command-line SMS tool and an SMS gateway daemon send at their start, to
// take in the stored messages, to send one to a second phone and to delete, played byte for
// byte over the pty with the simulator as it starts (echo on, no settings beyond the device).
// Each answer is what TS 27.007 / 27.005 give for it.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "test_folder.h"
#include "modem_sim_process.h"
#include "raw_modem_line.h"

namespace {

using namespace std::chrono_literals;

// Stored at start: a text in the 7-bit alphabet, and one in UCS2 from a named sender.
const char kStored[] =
    "index 1\nfrom +15551230004\ntime 07/04/30,14:05:09-20\ntext Hello\n\n"
    "index 2\nstatus REC READ\nfrom Telvara\ntime 07/04/30,14:06:00+04\n"
    "text \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n";

// Their SMS-DELIVER PDUs (TS 23.040 9.2.2.1), after an empty SMSC address.
const std::string kHelloPdu =
    "00"
    "04"
    "0B915155210300F4"
    "0000"
    "7040034150900A"
    "05C8329BFD06";
const std::string kUcs2Pdu =
    "00"
    "04"
    "0DD0D432DB1E968701"
    "0008"
    "70400341600040"
    "0C041F04400438043204350442";

struct Step {
    std::string sent;    // a command line with its CR, or a PDU with its Ctrl-Z
    std::string answer;  // after the echo of what was sent (Ctrl-Z is not echoed)
};

std::string Echo(const std::string& sent) {
    return sent.ends_with('\x1A') ? sent.substr(0, sent.size() - 1) : sent;
}

Step Command(const std::string& line, const std::string& information) {
    return {line + "\r", (information.empty() ? "" : "\r\n" + information + "\r\n") + "\r\nOK\r\n"};
}

void Replay(RawModemLine& line, const std::vector<Step>& steps) {
    for (const Step& step : steps)
        EXPECT_EQ(line.Exchange(step.sent), Echo(step.sent) + step.answer) << step.sent;
}

// AT+CMGS in PDU mode, as tools send it: an SMS-SUBMIT to 5551230002 with a relative validity
// period and `count` septets `packed` (TS 23.038 6.1.2.1); `reference` is the modem's TP-MR.
std::vector<Step> Send(const std::string& count, const std::string& packed, int reference) {
    const std::string pdu = "0011000A8155153200200000AA" + count + packed;
    const std::string length = std::to_string(pdu.size() / 2 - 1);
    return {{"AT+CMGS=" + length + "\r", "\r\n> "},
            {pdu + "\x1A", "\r\n+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n"}};
}

class OtherSmsTools : public ::testing::Test {
protected:
    void SetUp() override {
        ModemSimOptions first;
        first.messages = kStored;
        net = std::make_unique<ModemSimNetwork>("5551230001", "5551230002", 1, 2, first);
        ASSERT_TRUE(net->Started()) << net->Error();
        line = std::make_unique<RawModemLine>(net->First().LinkPath());
        ASSERT_TRUE(line->Ok());
    }

    // The second phone has the message: its SMS-DELIVER from 5551230001, whatever the time.
    void SecondPhoneReceived(const std::string& count, const std::string& packed) {
        RawModemLine phone(net->Second().LinkPath());
        ASSERT_TRUE(phone.Ok());
        std::string storage;
        for (auto end = std::chrono::steady_clock::now() + 5s;
             storage.find("\"SM\",1,255") == std::string::npos &&
             std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(10ms))
            storage = phone.Exchange("AT+CPMS?\r");
        ASSERT_NE(storage.find("\"SM\",1,255"), std::string::npos) << storage;
        const std::string listed = phone.Exchange("AT+CMGF=0;+CMGL=4\r");
        const std::string head = "AT+CMGF=0;+CMGL=4\r\r\n+CMGL: 1,0,\"\",";
        const std::string sender =
            "00"
            "04"
            "0A815515320010"
            "0000";
        ASSERT_TRUE(listed.starts_with(head)) << listed;
        const std::size_t pdu = listed.find("\r\n", head.size()) + 2;
        EXPECT_EQ(listed.substr(pdu, sender.size()), sender) << listed;
        EXPECT_EQ(listed.substr(pdu + sender.size() + 14), count + packed + "\r\n\r\nOK\r\n");
    }

    std::unique_ptr<ModemSimNetwork> net;
    std::unique_ptr<RawModemLine> line;
};

TEST_F(OtherSmsTools, ACommandLineToolIdentifiesReadsSendsAndDeletes) {
    std::vector<Step> steps{
        Command("AT+CFUN=1", ""),
        Command("AT+CFUN?", "+CFUN: 1"),
        Command("AT+CPIN?", "+CPIN: READY"),
        Command("AT+CMEE=1", ""),
        Command("AT+CPMS=?", "+CPMS: (\"SM\"),(\"SM\"),(\"SM\")"),
        Command("AT+CPMS?", "+CPMS: \"SM\",2,255,\"SM\",2,255,\"SM\",2,255"),
        Command("AT+CPMS=\"SM\",\"SM\",\"SM\"", "+CPMS: 2,255,2,255,2,255"),
        Command("AT+CSCA?", "+CSCA: \"+15550000000\",145"),
        Command("AT+CSDH?", "+CSDH: 0"),
        Command("AT+CREG?", "+CREG: 0,1"),
        Command("AT+COPS?", "+COPS: 0,0,\"Telvara Mobile\""),
        Command("AT+CIMI", "001010123456789"),
        Command("AT+GMI", "Telvara Wireless"),
        Command("AT+GMM", "TW-100"),
        Command("AT+GMR", "1.0.3"),
        Command("AT+GSN", "356938035643809"),
        Command("AT+CSQ=?", "+CSQ: (0-31,99),(0-7,99)"),
        Command("AT+CSQ", "+CSQ: 21,99"),
        Command("AT+CMGF=0", ""),
        Command("AT+CMGL=4",
                "+CMGL: 1,0,\"\",24\r\n" + kHelloPdu + "\r\n+CMGL: 2,1,\"\",32\r\n" + kUcs2Pdu),
        Command("AT+CMGR=2", "+CMGR: 1,\"\",32\r\n" + kUcs2Pdu),
    };
    for (Step& step : Send("0E", "D3B29B0E12E7416110FDFD6603", 1)) steps.push_back(step);
    steps.push_back(Command("AT+CMGD=1,0", ""));
    steps.push_back(Command("AT+CPMS?", "+CPMS: \"SM\",1,255,\"SM\",1,255,\"SM\",1,255"));
    steps.push_back(Command("AT+CMGL=4", "+CMGL: 2,1,\"\",32\r\n" + kUcs2Pdu));
    Replay(*line, steps);
    SecondPhoneReceived("0E", "D3B29B0E12E7416110FDFD6603");
}

// A tool killed after a send's prompt, its PDU half written: the next program to open the port
// finds the modem taking commands, as a modem whose DTR dropped, not every line as the text of
// that message for good. The half message went nowhere, and the next send goes whole.
TEST_F(OtherSmsTools, AToolKilledAfterThePromptLeavesTheModemToTheNextOne) {
    Replay(*line, {Command("AT+CMGF=0", "")});
    const auto send = Send("0E", "D3B29B0E12E7416110FDFD6603", 1);
    Replay(*line, {send.front()});
    const std::string half = send.back().sent.substr(0, 20);
    EXPECT_EQ(line->Exchange(half, 200ms), half);
    line.reset();
    RawModemLine next(net->First().LinkPath());
    ASSERT_TRUE(next.Ok());
    ASSERT_EQ(next.Exchange("AT\r", 2s), "AT\r\r\nOK\r\n");
    RawModemLine phone(net->Second().LinkPath());
    EXPECT_EQ(phone.Exchange("AT+CPMS?\r"),
              "AT+CPMS?\r\r\n+CPMS: \"SM\",0,255,\"SM\",0,255,\"SM\",0,255\r\n\r\nOK\r\n");
    Replay(next, send);
    SecondPhoneReceived("0E", "D3B29B0E12E7416110FDFD6603");
}

TEST_F(OtherSmsTools, AGatewayDaemonStartsTakesInEachMessageAndSends) {
    std::vector<Step> steps{
        Command("AT+CMEE=1;+CREG=2", ""),
        Command("AT+CPIN?", "+CPIN: READY"),
        Command("AT+CSQ", "+CSQ: 21,99"),
        Command("AT+CREG?", "+CREG: 2,1,\"2A3B\",\"0C4D\""),
        Command("AT+CMGF=0", ""),
        Command("AT+CGSN", "356938035643809"),
        Command("AT+CIMI", "001010123456789"),
        Command("AT+CPMS?", "+CPMS: \"SM\",2,255,\"SM\",2,255,\"SM\",2,255"),
        // Each message read, then deleted; an index that holds none is an error.
        Command("AT+CMGR=1", "+CMGR: 0,\"\",24\r\n" + kHelloPdu),
        Command("AT+CMGD=1", ""),
        Command("AT+CMGR=2", "+CMGR: 1,\"\",32\r\n" + kUcs2Pdu),
        Command("AT+CMGD=2", ""),
        {"AT+CMGR=3\r", "\r\n+CMS ERROR: 321\r\n"},
        Command("AT+CPMS?", "+CPMS: \"SM\",0,255,\"SM\",0,255,\"SM\",0,255"),
    };
    for (Step& step : Send("0E", "C470B9FD7683E6E1FC1C844E03", 1)) steps.push_back(step);
    Replay(*line, steps);
    SecondPhoneReceived("0E", "C470B9FD7683E6E1FC1C844E03");
}

// What a monitor of an established command-line tool asks at its start: the commands of its
// start-up, the test form of each, and the phonebook, packet service, caller id and battery
// that it shows. Each gets an answer that means something, never ERROR.
class MonitorStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string book = folder.File("phonebook.txt");
        std::ofstream(book) << "# name and number\nSM +15551230002 Alice\nSM 7 5551230003 Bob\n"
                               "ME +15551230004 Carol\n";
        ModemSimOptions options;
        options.number = "5551230001";
        options.messages = kStored;
        options.extraArgs = {"--phonebook", book};
        sim = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        line = std::make_unique<RawModemLine>(sim->LinkPath());
        ASSERT_TRUE(line->Ok());
    }
    TestFolder folder;
    std::unique_ptr<ModemSim> sim;
    std::unique_ptr<RawModemLine> line;
};

TEST_F(MonitorStartUp, EveryCommandIsAnswered) {
    const std::vector<Step> steps{
        Command("AT", ""),
        Command("AT+CFUN=?", "+CFUN: (0,1,4),(0,1)"),
        Command("AT+CFUN=1", ""),
        Command("AT+CFUN?", "+CFUN: 1"),
        Command("AT+CPIN=?", ""),
        Command("AT+CPIN?", "+CPIN: READY"),
        Command("AT+CMEE=?", "+CMEE: (0-2)"),
        Command("AT+CMEE=1", ""),
        Command("AT+CGMI", "Telvara Wireless"),
        Command("AT+GMI", "Telvara Wireless"),
        Command("AT+GMM", "TW-100"),
        Command("AT+GMR", "1.0.3"),
        Command("AT+GSN", "356938035643809"),
        Command("AT+CIMI", "001010123456789"),
        Command("AT+CNUM", "+CNUM: \"\",\"5551230001\",129"),
        Command("AT+CREG=?", "+CREG: (0-2)"),
        Command("AT+CREG?", "+CREG: 0,1"),
        Command("AT+COPS=?", "+COPS: (2,\"Telvara Mobile\",\"Telvara\",\"00101\"),,(0-4),(0-2)"),
        Command("AT+COPS?", "+COPS: 0,0,\"Telvara Mobile\""),
        Command("AT+CSQ=?", "+CSQ: (0-31,99),(0-7,99)"),
        Command("AT+CSQ", "+CSQ: 21,99"),
        Command("AT+CGATT=?", "+CGATT: (0,1)"),
        Command("AT+CGATT?", "+CGATT: 1"),
        Command("AT+CGATT=1", ""),
        Command("AT+CLIP=?", "+CLIP: (0,1)"),
        Command("AT+CLIP=1", ""),
        Command("AT+CLIP?", "+CLIP: 1,1"),
        // the monitor's "info about calls"
        Command("AT+CRC=?", "+CRC: (0,1)"),
        Command("AT+CRC=1", ""),
        Command("AT+CRC?", "+CRC: 1"),
        Command("AT+CBC=?", "+CBC: (0-3),(0-100)"),
        Command("AT+CBC", "+CBC: 0,100"),
        Command("AT+CPMS=?", "+CPMS: (\"SM\"),(\"SM\"),(\"SM\")"),
        Command("AT+CPMS?", "+CPMS: \"SM\",2,255,\"SM\",2,255,\"SM\",2,255"),
        Command("AT+CPMS=\"SM\",\"SM\",\"SM\"", "+CPMS: 2,255,2,255,2,255"),
        Command("AT+CSCA?", "+CSCA: \"+15550000000\",145"),
        Command("AT+CSDH=?", "+CSDH: (0,1)"),
        Command("AT+CSDH?", "+CSDH: 0"),
        Command("AT+CMGF=?", "+CMGF: (0,1)"),
        Command("AT+CSCS=?", "+CSCS: (\"GSM\",\"IRA\",\"PCCP437\",\"HEX\",\"UCS2\")"),
        Command("AT+CNMI=?", "+CNMI: (0-2),(0-3),(0-2),(0-2),(0,1)"),
        Command("AT+CNMI=2,1,0,0,0", ""),
        Command("AT+CNMI?", "+CNMI: 2,1,0,0,0"),
        Command("AT+CPBS=?", "+CPBS: (\"SM\",\"ME\")"),
        Command("AT+CPBS=\"SM\"", ""),
        Command("AT+CPBS?", "+CPBS: \"SM\",2,250"),
        Command("AT+CPBR=?", "+CPBR: (1-250),40,18"),
        Command("AT+CPBR=1,250",
                "+CPBR: 1,\"+15551230002\",145,\"Alice\"\r\n+CPBR: 7,\"5551230003\",129,\"Bob\""),
        Command("AT+CPBF=?", "+CPBF: 40,18"),
        Command("AT+CPBF=\"al\"", "+CPBF: 1,\"+15551230002\",145,\"Alice\""),
        Command("AT+CPBW=?", "+CPBW: (1-250),40,(129,145),18"),
        Command("AT+CPBW=,\"+15551230005\",145,\"Dave\"", ""),
        Command("AT+CPBR=2", "+CPBR: 2,\"+15551230005\",145,\"Dave\""),
        Command("AT+CPBS=\"ME\"", ""),
        Command("AT+CPBR=1,100", "+CPBR: 1,\"+15551230004\",145,\"Carol\""),
        Command("AT+CMGF=0", ""),
        Command("AT+CMGL=?", "+CMGL: (0-4)"),
        Command("AT+CMGL=4",
                "+CMGL: 1,0,\"\",24\r\n" + kHelloPdu + "\r\n+CMGL: 2,1,\"\",32\r\n" + kUcs2Pdu),
        Command("AT+CMGR=1", "+CMGR: 1,\"\",24\r\n" + kHelloPdu),
        Command("AT+CMGD=?", "+CMGD: (1,2),(0-4)"),
        Command("AT+CMGD=1,0", ""),
    };
    Replay(*line, steps);
}

}  // namespace
