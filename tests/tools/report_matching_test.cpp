// Status reports matched to the parts that telvara sent.
#include <gtest/gtest.h>

#include <vector>

#include "report_matching.h"

namespace {

// Checks which sent part a status report is credited to. The table tries SameRecipient on pairs of
// numbers; the later tests pass reports built by ReportOn to MatchReport, which answers with an
// index into the sent list or with nothing. Those tests share kSent and expect positions in it, so
// a row added or moved there changes their expected values.
struct RecipientCase {
    const char* sent;
    const char* reported;
    bool same;
};

class Recipient : public ::testing::TestWithParam<RecipientCase> {};

TEST_P(Recipient, SameNumberInEitherForm) {
    EXPECT_EQ(SameRecipient(GetParam().sent, GetParam().reported), GetParam().same)
        << GetParam().sent << " / " << GetParam().reported;
}

// Without its trunk zero 01711234567 is 1711234567, the tail of +491711234567, so the two match. A
// shared tail alone is not enough: 2732 also ends +492732, yet must differ.
INSTANTIATE_TEST_SUITE_P(
    Table, Recipient,
    ::testing::Values(RecipientCase{"+4712345678", "+4712345678", true},
                      RecipientCase{"5551230002", "5551230002", true},
                      RecipientCase{"01711234567", "+491711234567", true},  // trunk zero
                      RecipientCase{"+491711234567", "1711234567", true},
                      RecipientCase{"+491711234567", "+491711234568", false},
                      RecipientCase{"01711234567", "+491711234576", false},
                      RecipientCase{"2732", "+492732", false},  // a short code only alike
                      RecipientCase{"2732", "2732", true}, RecipientCase{"5551230002", "", false}));

constexpr std::int64_t kNoonUtc = 1709985600;  // 2024-03-09 12:00:00 UTC

sms::StatusReport ReportOn(int reference, const char* recipient, bool stamped = true) {
    sms::StatusReport report;
    report.messageReference = reference;
    report.recipient = {recipient,
                        recipient[0] == '+' ? sms::kInternationalType : sms::kNationalType};
    // 12:00:30 UTC, written in UTC+1.
    report.serviceCentreTime = {2024, 3, 9, 13, 0, 30, 4, true};
    report.serviceCentreTime.valid = stamped;
    return report;
}

const std::vector<SentPart> kSent{
    {17, "+4712345678", kNoonUtc - 86400, 1, 1},  // a day before: the reference came round
    {17, "+4712345678", kNoonUtc, 1, 2},         {18, "+4712345678", kNoonUtc, 2, 2},
    {17, "5551230002", kNoonUtc, 1, 1},          {17, "+4712345678", kNoonUtc - 3600, 1, 1},
};

TEST(MatchReport, ByReferenceRecipientAndTheNearestSend) {
    // Rows 0, 1 and 4 share this reference and recipient. They were sent 86430, 30 and 3630
    // seconds before the report's 12:00:30, so row 1 is the nearest.
    EXPECT_EQ(MatchReport(kSent, ReportOn(17, "+4712345678")), 1u);
    EXPECT_EQ(MatchReport(kSent, ReportOn(18, "+4712345678")), 2u);
    EXPECT_EQ(MatchReport(kSent, ReportOn(17, "5551230002")), 3u);
    EXPECT_EQ(MatchReport(kSent, ReportOn(19, "+4712345678")), std::nullopt);
    EXPECT_EQ(MatchReport(kSent, ReportOn(18, "5551230002")), std::nullopt);
    EXPECT_EQ(MatchReport({}, ReportOn(17, "+4712345678")), std::nullopt);
}

TEST(MatchReport, WithoutATimeStampTheLatestSend) {
    EXPECT_EQ(MatchReport(kSent, ReportOn(17, "+4712345678", false)), 1u);
    // The same two rows reversed: the later send is now at index 0, so its time decides, not its
    // position.
    const std::vector<SentPart> again{kSent[1], kSent[0]};
    EXPECT_EQ(MatchReport(again, ReportOn(17, "+4712345678", false)), 0u);
}

}  // namespace
