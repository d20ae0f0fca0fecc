// Sending again: which tries may be repeated, and what is told of each.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_send_retry.h"

namespace {

// Feeds scripted send attempts to the retry logic, with no modem and no real waiting. JudgeTry is
// checked alone, as a table from one attempt to the next step; the fixture then runs
// SendWithRetries with two callbacks, one handing out the next scripted attempt and one noting the
// pause it was asked for. The tests read the attempt count, the pauses and the error text
// afterwards.
SendTry Try(bool sent, const char* finalResult, const char* report = "") {
    return {sent, {finalResult, report}};
}

struct JudgeCase {
    const char* name;
    SendTry attempt;
    AfterTry next;
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, TriesAgainOnlyBeforeAReferenceAndForACauseThatPasses) {
    EXPECT_EQ(JudgeTry(GetParam().attempt), GetParam().next);
}

// A reference in the report outweighs the error: 500 alone may be tried again, 500 after "+CMGS:
// 7" may not. Silence also ends the tries, since the message may have gone.
INSTANTIATE_TEST_SUITE_P(
    Table, Judge,
    ::testing::Values(
        JudgeCase{"Sent", Try(true, "OK\r\n", "+CMGS: 4\r\n"), AfterTry::Sent},
        JudgeCase{"NetworkTimeout", Try(false, "+CMS ERROR: 332\r\n"), AfterTry::TryAgain},
        JudgeCase{"SimBusyInWords", Try(false, "+CME ERROR: SIM busy\r\n"), AfterTry::TryAgain},
        JudgeCase{"UnknownError", Try(false, "+CMS ERROR: 500\r\n"), AfterTry::TryAgain},
        JudgeCase{"CentreUnknown", Try(false, "+CMS ERROR: 330\r\n"), AfterTry::GiveUp},
        JudgeCase{"PlainError", Try(false, "ERROR\r\n"), AfterTry::GiveUp},
        JudgeCase{"NoAnswerMayHaveGone", Try(false, ""), AfterTry::GiveUp},
        JudgeCase{"TemporaryErrorAfterAReference",
                  Try(false, "+CMS ERROR: 500\r\n", "+CMGS: 7\r\n"), AfterTry::GiveUp},
        JudgeCase{"ReferenceThenSilence", Try(false, "", "+CMGS: 7\r\n"), AfterTry::GiveUp}),
    [](const auto& info) { return std::string(info.param.name); });

class Retries : public ::testing::Test {
protected:
    // Plays the tries in turn; the pauses it was asked for.
    SendTry Run(int retries, std::vector<SendTry> tries) {
        // Counts through the script; at() throws if more attempts are made than were scripted, so
        // a surplus try fails the test.
        std::size_t next = 0;
        return SendWithRetries(
            {retries, std::chrono::milliseconds(1000)}, output,
            [&] {
                ++attempts;
                return tries.at(next++);
            },
            [&](std::chrono::milliseconds pause) { pauses.push_back(pause.count()); });
    }
    std::ostringstream out, err;
    // Refers to the two streams, so it has to be declared after them.
    CliOutput output{out, err};
    int attempts = 0;
    std::vector<long> pauses;
};

TEST_F(Retries, PauseDoublesUntilSent) {
    // Three retries allow four tries, hence "of 4"; the third succeeds, so just two pauses are
    // asked for.
    const auto last = Run(3, {Try(false, "+CMS ERROR: 332\r\n"), Try(false, "+CME ERROR: 14\r\n"),
                              Try(true, "OK\r\n", "+CMGS: 9\r\n")});
    EXPECT_TRUE(last.sent);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(pauses, (std::vector<long>{1000, 2000}));
    EXPECT_EQ(err.str(),
              "telvara: try 1 of 4: refused: +CMS ERROR: 332 (network timeout)\n"
              "telvara: trying again in 1 s\n"
              "telvara: try 2 of 4: refused: +CME ERROR: 14 (SIM busy)\n"
              "telvara: trying again in 2 s\n"
              "telvara: try 3 of 4: sent\n");
}

TEST_F(Retries, NeverAgainOnceAReferenceCame) {
    const auto last = Run(5, {Try(false, "+CMS ERROR: 500\r\n", "+CMGS: 3\r\n")});
    EXPECT_FALSE(last.sent);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(pauses.empty());
    EXPECT_NE(err.str().find("not tried again: the message may have gone out"), std::string::npos)
        << err.str();
}

TEST_F(Retries, NoMoreTriesThanAskedFor) {
    // One retry means two tries with one pause between them, and none after the last.
    const auto last =
        Run(1, {Try(false, "+CMS ERROR: 500\r\n"), Try(false, "+CMS ERROR: 500\r\n")});
    EXPECT_FALSE(last.sent);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(pauses.size(), 1u);
}

TEST_F(Retries, WithoutRetriesOneTryAndNothingTold) {
    // With no retries asked for, even a failed try is not reported here.
    Run(0, {Try(false, "+CMS ERROR: 332\r\n")});
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(err.str(), "");
}

TEST_F(Retries, LongestPauseIsFiveMinutes) {
    // Ten retries need eleven scripted tries. Doubling from 1000 ms gives 256000 at pauses[8]; the
    // next would be 512000 and is cut to 300000.
    Run(10, std::vector<SendTry>(11, Try(false, "+CMS ERROR: 332\r\n")));
    ASSERT_EQ(pauses.size(), 10u);
    EXPECT_EQ(pauses[8], 256'000);
    EXPECT_EQ(pauses[9], 300'000);
}

}  // namespace
