// What watch does with what it reads: holding the parts of a long message until it is whole,
// showing each message once, running the program of --exec once for it, and deleting it only
// after the program succeeded. The clock is the test's; the program is a stand-in.
#include <gtest/gtest.h>

#include <sstream>

#include "stored_pdu_samples.h"
#include "watch_hand_over.h"

namespace {

using namespace stored_pdu_samples;

using std::chrono::seconds;

const std::string kLine = std::string("\t+4712345678\t") + kNoonText + "\t";
constexpr const char* kNoonTime = "2024-03-09T12:00:00+01:00";  // kNoon as a message names it
// How watch names the message at `indexes` in its lines: it keeps no ids.
std::string Named(const std::string& indexes) {
    return "the message from +4712345678 of " + std::string(kNoonTime) + " (index " + indexes + ")";
}
constexpr seconds kPartsWait{60};

std::string LongUnicodeText() {
    std::string text;
    while (text.size() < 600) text += "Zażółć gęślą jaźń 😀 ";
    return text;
}

const std::string kLong = LongUnicodeText();
const Samples kParts = Pdus(kLong);
const std::string kPartA = Pdus(std::string(200, 'a'))[0];
const std::string kPartB = Pdus(std::string(200, 'a'))[1];

class HandOver : public ::testing::Test {
protected:
    // Without a program, as watch runs without --exec.
    void Printing() {
        handOver = std::make_unique<WatchHandOver>(options, output, nullptr, Remove());
    }
    // With a stand-in program that ends as `ends` says, one run after the other.
    void WithProgram(std::vector<HookEnd> ends) {
        options.command.program = "forward";
        handOver = std::make_unique<WatchHandOver>(
            options, output,
            [this, ends](const HookInput& input) {
                inputs.push_back(input);
                const HookEnd end =
                    inputs.size() <= ends.size() ? ends[inputs.size() - 1] : HookEnd::Succeeded;
                return HookOutcome{end, end == HookEnd::Failed ? 3 : 0, {}};
            },
            Remove());
    }
    WatchHandOver::DeleteStored Remove() {
        return [this](const std::string& storage, int index) {
            deleted.push_back(storage + std::to_string(index));
            return true;
        };
    }
    bool Add(int index, const std::string& pdu, int secondsLater = 0, int status = 0) {
        const auto now = start + seconds(secondsLater);
        const bool added = handOver->Add({index, status, pdu}, now);
        handOver->HandDue(now);
        return added;
    }
    std::string Out() { return std::exchange(out, {}).str(); }
    std::string Variable(const HookInput& input, const std::string& name) {
        for (const auto& [n, value] : input.environment)
            if (n == name)
                return value;
        return "(unset)";
    }

    WatchHandOver::Options options{kPartsWait, {}, false, false};
    std::ostringstream out, err;
    CliOutput output{out, err};
    std::unique_ptr<WatchHandOver> handOver;
    std::vector<HookInput> inputs;
    std::vector<std::string> deleted;
    const WatchHandOver::Clock::time_point start{};
};

TEST_F(HandOver, ALongMessagePrintsOnceItsLastPartIsIn) {
    Printing();
    for (std::size_t k = kParts.size(); k-- > 1;) {
        ASSERT_TRUE(Add(static_cast<int>(k + 1), kParts[k]));
        EXPECT_EQ(Out(), "") << "part " << k + 1;
    }
    ASSERT_TRUE(Add(1, kParts[0]));
    std::string indexes;
    for (std::size_t k = 1; k <= kParts.size(); ++k)
        indexes += (k > 1 ? "," : "") + std::to_string(k);
    EXPECT_EQ(Out(), indexes + "\tunread" + kLine + kLong + "\n");
    EXPECT_FALSE(handOver->NextDue());
}

TEST_F(HandOver, AMessageStandingAlonePrintsAtOnce) {
    Printing();
    ASSERT_TRUE(Add(4, Pdus("Hello")[0]));
    EXPECT_EQ(Out(), "4\tunread" + kLine + "Hello\n");
    ASSERT_TRUE(Add(5, Report(3, 0)));
    EXPECT_NE(Out().find("5\treport\t"), std::string::npos);
}

TEST_F(HandOver, AnIncompleteMessagePrintsWhenItsWaitIsOver) {
    Printing();
    ASSERT_TRUE(Add(1, kPartA));
    handOver->HandDue(start + kPartsWait - seconds(1));
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(handOver->NextDue(), start + kPartsWait);
    handOver->HandDue(start + kPartsWait);
    EXPECT_EQ(Out(), "1,-\tunread" + kLine + std::string(153, 'a') + "[part 2 of 2 missing]\n");
    EXPECT_FALSE(handOver->NextDue());
}

TEST_F(HandOver, TheWaitRunsFromTheLatestPart) {
    Printing();
    const auto three = Pdus(std::string(400, 'c'));
    ASSERT_TRUE(Add(1, three[0]));
    ASSERT_TRUE(Add(2, three[1], 50));
    handOver->HandDue(start + seconds(70));
    EXPECT_EQ(Out(), "");
    handOver->End();
    EXPECT_EQ(Out().substr(0, 6), "1,2,-\t");
}

TEST_F(HandOver, AnIndexAnnouncedTwiceCountsOnce) {
    Printing();
    ASSERT_TRUE(Add(1, kPartA));
    ASSERT_TRUE(Add(1, kPartA));
    ASSERT_TRUE(Add(2, kPartB));
    EXPECT_EQ(Out(), "1,2\tunread" + kLine + std::string(200, 'a') + "\n");
}

TEST_F(HandOver, AnEntryThatCannotBeDecodedIsTold) {
    Printing();
    EXPECT_FALSE(Add(1, "zz"));
    EXPECT_NE(err.str().find("index 1"), std::string::npos);
    EXPECT_FALSE(handOver->NextDue());
}

// Once for a long message, when its last part is in, whatever order the parts came in.
TEST_F(HandOver, TheProgramRunsOnceForALongMessage) {
    WithProgram({});
    for (std::size_t k = kParts.size(); k-- > 0;) Add(static_cast<int>(k + 1), kParts[k], 1);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].text, kLong);
    EXPECT_EQ(Variable(inputs[0], "TELVARA_PARTS"), std::to_string(kParts.size()));
    EXPECT_EQ(Variable(inputs[0], "TELVARA_MISSING"), "");
    EXPECT_EQ(Variable(inputs[0], "TELVARA_FROM"), "+4712345678");
    EXPECT_EQ(Variable(inputs[0], "TELVARA_TIME"), "2024-03-09T12:00:00+01:00");
    Add(9, kParts[0], 2);  // a copy that comes late: the message was handed on already
    EXPECT_EQ(inputs.size(), 1u);
    EXPECT_TRUE(deleted.empty());  // not asked for
}

TEST_F(HandOver, AMessageWithAPartMissingIsHandedOnAfterTheWaitNamingIt) {
    WithProgram({});
    Add(5, kPartB);
    handOver->HandDue(start + kPartsWait - seconds(1));
    EXPECT_TRUE(inputs.empty());
    handOver->HandDue(start + kPartsWait);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(Variable(inputs[0], "TELVARA_MISSING"), "1");
    EXPECT_EQ(Variable(inputs[0], "TELVARA_INDEXES"), "5");
}

TEST_F(HandOver, DeletedOnlyAfterTheProgramExitedZero) {
    options.deleteAfter = true;
    WithProgram({HookEnd::Failed, HookEnd::Succeeded, HookEnd::TimedOut});
    Add(3, Pdus("first")[0]);
    EXPECT_TRUE(deleted.empty());
    EXPECT_NE(err.str().find("the program for " + Named("3") + " exited with status 3; it stays stored"),
              std::string::npos)
        << err.str();
    Add(1, kPartA);
    Add(2, kPartB);
    EXPECT_EQ(deleted, (std::vector<std::string>{"1", "2"}));
    Add(4, Pdus("third")[0]);
    EXPECT_EQ(inputs.size(), 3u);
    EXPECT_EQ(deleted, (std::vector<std::string>{"1", "2"}));
    EXPECT_NE(err.str().find("the program for " + Named("4") + " was ended after"), std::string::npos)
        << err.str();
}

TEST_F(HandOver, CopiesAreDeletedWithTheirMessage) {
    options.deleteAfter = true;
    WithProgram({});
    handOver->Add({1, 0, kPartA}, start);
    handOver->Add({7, 0, kPartA}, start);
    handOver->Add({2, 0, kPartB}, start);
    handOver->HandDue(start);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(deleted, (std::vector<std::string>{"1", "2", "7"}));
}

TEST_F(HandOver, ReportsGoToTheProgramOnlyWhenAskedAndAStoredOneIsDeletedAfter) {
    options.deleteAfter = true;
    WithProgram({});
    Add(5, Report(17, 0));
    EXPECT_TRUE(inputs.empty());
    EXPECT_NE(Out().find("5\treport\t+4787654321\t"), std::string::npos);
    options.programForReports = true;
    WithProgram({});
    sms::StatusReport report;
    report.messageReference = 18;
    report.recipient = {"+4787654321", sms::kInternationalType};
    report.status = 0x41;
    handOver->Add(report, std::nullopt);  // passed on: nothing to delete
    handOver->Add(report, 3, "SR");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(Variable(inputs[0], "TELVARA_KIND"), "report");
    EXPECT_EQ(Variable(inputs[0], "TELVARA_REPORT_STATUS"), "failed");
    EXPECT_EQ(Variable(inputs[0], "TELVARA_REFERENCE"), "18");
    EXPECT_EQ(deleted, std::vector<std::string>{"SR3"});
}

// A report on a part that this computer sent says which part of which send it is.
TEST_F(HandOver, AReportMatchedToWhatWasSentNamesItsPart) {
    handOver = std::make_unique<WatchHandOver>(
        options, output, nullptr, Remove(), [](const sms::StatusReport& report) {
            return report.messageReference == 18
                       ? std::optional<SentPart>(SentPart{18, "+4787654321", 1709985600, 2, 3})
                       : std::nullopt;
        });
    Add(5, Report(18, 0));
    Add(6, Report(19, 0));
    EXPECT_EQ(Out(), "5\treport\t+4787654321\t" + std::string(kNoonText) +
                         "\tdelivered: received by the recipient (reference 18, part 2 of 3)\n"
                         "6\treport\t+4787654321\t" +
                         kNoonText + "\tdelivered: received by the recipient (reference 19)\n");
}

TEST_F(HandOver, AtTheEndAMessageStillWaitingIsNotHandedToTheProgram) {
    options.deleteAfter = true;
    WithProgram({});
    Add(1, kPartA);
    handOver->End();
    EXPECT_TRUE(inputs.empty());
    EXPECT_TRUE(deleted.empty());
    EXPECT_NE(err.str().find(Named("1") + " was not handed to forward: part 2 of 2 had not come"),
              std::string::npos)
        << err.str();
}

}  // namespace

namespace {

// serve: each message kept in the store before its program runs and its parts are deleted; one
// kept before (read again after a crash) is not shown again, nor run for again once it was.
class Keeping : public HandOver {
protected:
    void Keep(WatchHandOver::Kept answer, std::vector<HookEnd> ends = {}) {
        options.deleteAfter = true;
        WithProgram(ends);
        handOver->Keep({[this, answer](const ShownMessage& message) {
                            kept.push_back(message.text);
                            return answer;
                        },
                        [this] { ++handed; }, {}, [] { return 12LL; }});
    }
    std::vector<std::string> kept;
    int handed = 0;
};

TEST_F(Keeping, ANewMessageIsKeptShownRunForAndThenDeleted) {
    Keep(WatchHandOver::Kept::New);
    ASSERT_TRUE(Add(3, kParts[1]));
    ASSERT_TRUE(Add(5, kParts[0]));
    for (std::size_t i = 2; i < kParts.size(); ++i)
        ASSERT_TRUE(Add(static_cast<int>(6 + i), kParts[i]));
    EXPECT_EQ(kept, std::vector<std::string>{kLong});
    EXPECT_EQ(inputs.size(), 1u);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(deleted.size(), kParts.size());
    EXPECT_NE(Out().find("unread"), std::string::npos);
}

TEST_F(Keeping, AMessageKeptBeforeIsNotShownAgain) {
    const struct {
        WatchHandOver::Kept kept;
        std::size_t runs;
        std::size_t deletes;
    } cases[] = {
        {WatchHandOver::Kept::Repeat, 1, 2},        // its program had not ended with success
        {WatchHandOver::Kept::RepeatHanded, 0, 2},  // it had
        {WatchHandOver::Kept::Failed, 0, 0},        // not kept: stays on the modem
    };
    for (const auto& c : cases) {
        inputs.clear();
        deleted.clear();
        Keep(c.kept);
        Add(1, kPartA);
        Add(2, kPartB);
        EXPECT_EQ(Out(), "") << static_cast<int>(c.kept);
        EXPECT_EQ(inputs.size(), c.runs) << static_cast<int>(c.kept);
        EXPECT_EQ(deleted.size(), c.deletes) << static_cast<int>(c.kept);
    }
}

// Lines about a kept message name its inbox id; one the store did not take, its sender and
// time, since the id it would have had is nobody's.
TEST_F(Keeping, LinesNameTheInboxIdOfAKeptMessage) {
    Keep(WatchHandOver::Kept::New, {HookEnd::Failed});
    Add(1, kPartA);
    Add(2, kPartB);
    EXPECT_NE(err.str().find("the program for inbox 12 (index 1,2) exited with status 3"),
              std::string::npos)
        << err.str();
    err.str("");
    Keep(WatchHandOver::Kept::Failed);
    Add(4, kPartA);
    Add(5, kPartB);
    EXPECT_EQ(err.str(), "telvara: " + Named("4,5") + " could not be kept in the store; it stays on the modem\n");
}

}  // namespace
