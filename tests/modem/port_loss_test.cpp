// The driver tells its owner when the port went away: the control lost it, or the modem let
// commands in a row pass without a word.
#include <gtest/gtest.h>

#include "telvara_fixture.h"

namespace {

class PortLoss : public TelvaraTest {
protected:
    PortLoss() { driver->OnPortLost([this] { ++lost; }); }

    bool Query() {
        std::string model;
        return driver->GetModelID(model);
    }
    void AnswerModel() { Answer("AT+CGMM", {"TW-100\r\n", "OK\r\n"}); }

    int lost = 0;
};

TEST_F(PortLoss, LostPortIsToldOnceAndFailsTheNextCommand) {
    port->LosePort();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(driver->PortOpen());
    EXPECT_FALSE(Query());
    EXPECT_EQ(lost, 1) << "a command on a closed port is no second loss";
}

TEST_F(PortLoss, PortLostDuringACommandEndsIt) {
    pump->betweenEvents = [this] {
        pump->betweenEvents = nullptr;
        port->LosePort();
    };
    Answer("AT+CGMM", {"TW-100\r\n", "OK\r\n"});
    EXPECT_FALSE(Query());
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(driver->Busy());
}

// Unanswered commands, then what happens: each row a run of commands answered with a final
// result, left without a word, or left with unsolicited lines alone.
enum class Answered { Ok, Silent, Chatter };
struct SilenceCase {
    const char* name;
    std::vector<Answered> answered;
    int limit;
    bool gone;
};

class Silence : public TelvaraTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(Silence, CountsCommandsInARowWithoutAWord) {
    int lost = 0;
    driver->OnPortLost([&] { ++lost; }, GetParam().limit);
    std::string model;
    for (const Answered answered : GetParam().answered) {
        if (answered == Answered::Ok)
            Answer("AT+CGMM", {"TW-100\r\n", "OK\r\n"});
        else if (answered == Answered::Chatter)
            Answer("AT+CGMM", {"+CMTI: \"SM\",1\r\n", "RING\r\n", "+CREG: 1\r\n"});
        else
            Answer("AT+CGMM", {});
        driver->GetModelID(model);
    }
    EXPECT_EQ(lost, GetParam().gone ? 1 : 0);
    EXPECT_EQ(driver->PortOpen(), !GetParam().gone);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Silence,
    ::testing::Values(
        SilenceCase{"ThreeSilent", {Answered::Silent, Answered::Silent, Answered::Silent}, 3, true},
        SilenceCase{"TwoSilent", {Answered::Silent, Answered::Silent}, 3, false},
        SilenceCase{"AnAnswerBetween",
                    {Answered::Silent, Answered::Silent, Answered::Ok, Answered::Silent,
                     Answered::Silent},
                    3, false},
        SilenceCase{"NotCounted",
                    {Answered::Silent, Answered::Silent, Answered::Silent, Answered::Silent}, 0,
                    false},
        SilenceCase{"ThreeTalkingWithoutEnd",
                    {Answered::Chatter, Answered::Chatter, Answered::Chatter}, 3, true},
        SilenceCase{"TalkingAndSilentMixed",
                    {Answered::Chatter, Answered::Silent, Answered::Chatter}, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal is a word: the modem is there.
TEST_F(PortLoss, ErrorAnswersCountAsHeard) {
    for (int i = 0; i < 4; ++i) {
        Answer("AT+CGMM", {"ERROR\r\n"});
        EXPECT_FALSE(Query());
    }
    EXPECT_EQ(lost, 0);
}

// A listing answers after its command returns; its quiet command is not a silent one.
TEST_F(PortLoss, ListingIsNotCountedAsSilent) {
    for (int i = 0; i < 3; ++i) {
        Answer("AT+CMGL=\"ALL\"", {});
        driver->ListMessages();
    }
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(driver->PortOpen());
}

TEST_F(PortLoss, ConnectStartsTheCountAfresh) {
    Answer("AT+CGMM", {});
    Query();
    Query();
    ASSERT_TRUE(driver->Disconnect());
    ASSERT_TRUE(driver->Connect(1));
    Query();
    EXPECT_EQ(lost, 0);
}

}  // namespace
