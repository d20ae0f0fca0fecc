// Status reports as the modem passes them on or announces them: taken apart from the answers,
// and read in each of their forms.
#include "report_indication.h"
#include "telvara_fixture.h"

namespace {

// The report the tests compare against. Its reference 17 and its two times are the same as in the
// text mode line further down, where "24/03/09,13:00:30+04" becomes the year 2024 and a zone of 4.
sms::StatusReport AReport() {
    sms::StatusReport report;
    report.messageReference = 17;
    report.recipient = {"+4712345678", sms::kInternationalType};
    report.serviceCentreTime = {2024, 3, 9, 13, 0, 30, 4, true};
    report.dischargeTime = {2024, 3, 9, 13, 0, 35, 4, true};
    report.status = 0;
    return report;
}

// Builds an entry as the router queues it: header and PDU in one string, each with its CR LF. The
// report has to be one that EncodeStatusReport accepts, because the result is used without a
// check.
std::string CdsOf(const sms::StatusReport& report) {
    const auto pdu = sms::EncodeStatusReport(report);
    return "+CDS: " + std::to_string(pdu->length) + "\r\n" + pdu->hex + "\r\n";
}

// A round trip: what the encoder wrote must be read back as an equal report.
TEST(ReportIndication, PduModeReportReadWhole) {
    const auto cut = CutReportIndication(CdsOf(AReport()));
    ASSERT_TRUE(cut) << cut.error;
    EXPECT_FALSE(cut->stored);
    EXPECT_EQ(cut->report, AReport());
}

// The fields are told apart by position: the reference is second, then number, type, service
// centre time, discharge time and status. The times differ by five seconds, so a swap would show.
TEST(ReportIndication, TextModeReportReadFromItsFields) {
    const auto cut = CutReportIndication(
        "+CDS: 6,17,\"4712345678\",145,\"24/03/09,13:00:30+04\",\"24/03/09,13:00:35+04\",67\r\n");
    ASSERT_TRUE(cut) << cut.error;
    EXPECT_EQ(cut->report.messageReference, 17);
    EXPECT_EQ(cut->report.recipient.text, "+4712345678");  // 145: the international form
    EXPECT_EQ(cut->report.status, 67);
    EXPECT_EQ(cut->report.State(), sms::DeliveryState::Failed);
    EXPECT_EQ(cut->report.dischargeTime, AReport().dischargeTime);
    EXPECT_EQ(cut->report.serviceCentreTime, AReport().serviceCentreTime);
    // Blanks after the commas, a national number, no type.
    const auto spaced = CutReportIndication(
        "+CDS: 6, 3, \"5551230002\", , \"24/03/09,13:00:30+04\", "
        "\"24/03/09,13:00:35+04\", 0\r\n");
    ASSERT_TRUE(spaced) << spaced.error;
    // Without a type there is no plus sign put before the number.
    EXPECT_EQ(spaced->report.recipient.text, "5551230002");
    EXPECT_EQ(spaced->report.messageReference, 3);
}

// An announcement holds no report, just the storage and the index where it lies.
TEST(ReportIndication, StoredReportNamesItsStorageAndIndex) {
    const auto cut = CutReportIndication("+CDSI: \"SR\",3\r\n");
    ASSERT_TRUE(cut) << cut.error;
    EXPECT_TRUE(cut->stored);
    EXPECT_EQ(cut->storage, "SR");
    EXPECT_EQ(cut->index, 3);
}

struct RefusedCase {
    const char* name;
    std::string entry;
};

class RefusedIndication : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedIndication, SaysWhy) {
    const auto cut = CutReportIndication(GetParam().entry);
    EXPECT_FALSE(cut);
    // Looks for a part of the message, so its wording may change as long as it names the status
    // report.
    EXPECT_NE(cut.error.find("the status report"), std::string::npos) << cut.error;
}

// Each entry breaks one thing. 290 is above 255, the largest value of an octet; CutShort lacks its
// CR LF; NotAReport is well formed but of another kind.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedIndication,
    ::testing::Values(RefusedCase{"PduNotHex", "+CDS: 25\r\nXYZ\r\n"},
                      RefusedCase{"PduOfAnotherKind", "+CDS: 3\r\n00040B\r\n"},
                      RefusedCase{"TextTooFewFields", "+CDS: 6,17,\"4712345678\"\r\n"},
                      RefusedCase{"TextNoReference",
                                  "+CDS: 6,x,\"1\",129,\"24/03/09,13:00:30+04\",\"24/03/09,"
                                  "13:00:35+04\",0\r\n"},
                      RefusedCase{"TextTypeNotAnOctet",
                                  "+CDS: 6,17,\"+4778\",290,\"24/03/09,13:00:30+04\",\"24/03/09,"
                                  "13:00:35+04\",0\r\n"},
                      RefusedCase{"StoredWithoutIndex", "+CDSI: \"SR\"\r\n"},
                      RefusedCase{"CutShort", "+CDSI: \"SR\",3"},
                      RefusedCase{"NotAReport", "+CMTI: \"SM\",3\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver keeps reports apart: they answer no command and wait for CheckReports.
TEST_F(TelvaraTest, ReportsWaitApartFromTheAnswers) {
    // One event carries an announcement before the answer line and a full report between that line
    // and OK, and the command must still find its 21.
    Answer("AT+CSQ",
           {"\r\n+CDSI: \"SR\",1\r\n\r\n+CSQ: 21,99\r\n\r\n" + CdsOf(AReport()) + "\r\nOK\r\n"});
    std::int16_t strength = 0;
    EXPECT_TRUE(driver->GetSignalQuality(strength));
    EXPECT_EQ(strength, 21);
    std::string report;
    // Reports come one per call, oldest first and with their line ends; false means that none is
    // left.
    ASSERT_TRUE(driver->CheckReports(report));
    EXPECT_EQ(report, "+CDSI: \"SR\",1\r\n");
    ASSERT_TRUE(driver->CheckReports(report));
    EXPECT_EQ(report, CdsOf(AReport()));
    EXPECT_FALSE(driver->CheckReports(report));
}

}  // namespace
