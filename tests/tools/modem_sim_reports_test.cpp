// The simulator's network reports on sent messages that asked for one: passed on, stored or
// kept back as AT+CNMI's <ds> says, delivered or failed as the number is someone's or not.
#include <gtest/gtest.h>

#include "modem_engine.h"
#include "sms/coding.h"

namespace {

// Sends messages through one engine per test and looks at what follows the send's OK. The send
// callback answers true for kSomeone alone, which makes the report one of delivery; for another
// number it is one of failure. The fourth value of +CNMI picks the route: 1 passes the report on
// as +CDS, 2 stores it in SR and announces it with +CDSI. The engine lives as long as the fixture,
// so echo, format and +CNMI settings made by one Played call hold for the later ones in the same
// test.
constexpr char kProfile[] = "storage SM 3\nstorage SR 2\n";
constexpr char kSomeone[] = "5551230002";  // a number that a modem has

class NetworkReports : public ::testing::Test {
protected:
    NetworkReports() : profile(*ParseProfile(kProfile).profile), store(profile.storages) {}

    std::string Played(std::string_view in) {
        Replies replies;
        engine.Receive(in, replies);
        std::string out;
        for (const auto& reply : replies)
            for (const auto& part : reply.parts) out += part;
        return out;
    }
    // The SMS-SUBMIT of a text, with a report asked for or not, as AT+CMGS takes it.
    std::string PduSend(const std::string& to, bool report) {
        // "Hi" fits one message, so the first PDU is the whole of it.
        const auto parts = sms::EncodeSubmitText(to, "Hi", {0, report});
        const auto& pdu = parts->pdus.front();
        // The length given to +CMGS is the encoder's own count, not the number of hex digits. The
        // 0x1A (Ctrl-Z) ends the input, without which the engine would go on waiting for data.
        return "AT+CMGS=" + std::to_string(pdu.length) + "\r" + pdu.hex + "\x1A";
    }
    // The report of a "+CDS: <length>" CR LF <pdu> in the output.
    sms::StatusReport PassedOn(const std::string& out) {
        // Takes the first +CDS in the output: the PDU starts after the CR LF that ends its length
        // line and runs to the next CR LF.
        const auto at = out.find("+CDS: ");
        EXPECT_NE(at, std::string::npos) << out;
        const auto pduStart = out.find("\r\n", at) + 2;
        const auto report =
            sms::DecodeStatusReport(out.substr(pduStart, out.find("\r\n", pduStart) - pduStart));
        EXPECT_TRUE(report) << report.error;
        return report ? *report : sms::StatusReport{};
    }

    // Members are initialised in the order of declaration: the store needs the profile's storages
    // and the engine takes both, so this order must stay.
    const Profile profile;
    MessageStore store;
    ModemEngine engine{profile, store, "5551230001",
                       [](const std::string& to, const StoredMessage&) { return to == kSomeone; }};
};

TEST_F(NetworkReports, TheSettingIsOfferedAndRead) {
    Played("ATE0\r");
    EXPECT_EQ(Played("AT+CNMI=?\r"), "\r\n+CNMI: (0-2),(0-3),(0-2),(0-2),(0,1)\r\n\r\nOK\r\n");
    EXPECT_EQ(Played("AT+CNMI=2,1,0,2,0;+CNMI?\r"), "\r\n+CNMI: 2,1,0,2,0\r\n\r\nOK\r\n");
    // The offered range for the fourth value is 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(Played("AT+CNMI=2,1,0,3,0\r"), "\r\nERROR\r\n");
}

TEST_F(NetworkReports, InPduModePassedOnAfterTheSend) {
    Played("ATE0;+CNMI=2,1,0,1,0;+CMGF=0\r");
    const std::string out = Played(PduSend(kSomeone, true));
    // Fixes the order: prompt, reference, OK, and only then the report.
    ASSERT_TRUE(out.starts_with("\r\n> \r\n+CMGS: 1\r\n\r\nOK\r\n\r\n+CDS: ")) << out;
    const sms::StatusReport report = PassedOn(out);
    EXPECT_EQ(report.messageReference, 1);
    EXPECT_EQ(report.recipient.text, kSomeone);
    EXPECT_EQ(report.State(), sms::DeliveryState::Delivered);
    // The callback answers false for this number, so its report carries a failure status.
    EXPECT_EQ(PassedOn(Played(PduSend("5559999999", true))).status, 0x43);  // nobody's number
    EXPECT_EQ(Played(PduSend(kSomeone, false)).find("+CDS"), std::string::npos);
}

TEST_F(NetworkReports, InTextModeAskedForByTheFirstOctetOfCsmp) {
    Played("ATE0;+CNMI=2,1,0,1,0\r");
    EXPECT_EQ(Played("AT+CMGS=\"5551230002\"\rHi\x1A").find("+CDS"), std::string::npos);
    // 49 is 32 + 16 + 1, and the bit worth 32 in the first octet asks for a status report. The
    // send before this line had no such request and got no report.
    Played("AT+CSMP=49,167,0,0\r");
    const std::string out = Played("AT+CMGS=\"5551230002\"\rHi\x1A");
    // The reference is 2 because the send without a report already took 1. The time stamps that
    // follow are not compared, only the closing status 0.
    const auto at = out.find("\r\n+CDS: 6,2,\"5551230002\",129,\"");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\",0\r\n")) << out;
}

TEST_F(NetworkReports, StoredInTheReportStorageAndListedThere) {
    Played("ATE0;+CNMI=2,1,0,2,0;+CMGF=0\r");
    EXPECT_TRUE(Played(PduSend(kSomeone, true)).ends_with("\r\nOK\r\n\r\n+CDSI: \"SR\",1\r\n"));
    const std::string listed = Played("AT+CPMS=\"SR\";+CMGL=4\r");
    // If the listing lacks the entry this position is meaningless, but the assertion below ends
    // the test before it is used.
    const auto pduStart = listed.find("\r\n", listed.find("+CMGL: 1,0,")) + 2;
    ASSERT_NE(listed.find("+CMGL: 1,0,"), std::string::npos) << listed;
    const auto report =
        sms::DecodeStatusReport(listed.substr(pduStart, listed.find("\r\n", pduStart) - pduStart));
    ASSERT_TRUE(report) << report.error;
    EXPECT_EQ(report->messageReference, 1);
}

TEST_F(NetworkReports, NoneWhenTheModemPassesNoneOn) {
    Played("ATE0;+CMGF=0\r");
    // +CNMI is left as the engine starts with it; comparing the whole output shows that neither
    // +CDS nor +CDSI follows.
    EXPECT_EQ(Played(PduSend(kSomeone, true)), "\r\n> \r\n+CMGS: 1\r\n\r\nOK\r\n");
}

}  // namespace
