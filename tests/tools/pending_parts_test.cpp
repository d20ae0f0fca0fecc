// watch's pending parts: each message handed on once, a long one when whole or when its
// parts have waited long enough, oldest first. The clock is the test's.
#include <gtest/gtest.h>

#include "pending_parts.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

using Added = PendingParts::Added;

using Clock = PendingParts::Clock;
using std::chrono::seconds;

const Clock::time_point kStart{seconds(1000)};
constexpr seconds kWait{60};

sms::StoredDeliver Message(int index, const std::string& text, int sequence = 0, int count = 0,
                           sms::Timestamp time = {2024, 3, 9, 12, 0, 0, 4, true},
                           int reference = 7) {
    sms::StoredDeliver stored{index, {}};
    stored.message.sender = {"+4712345678", sms::kInternationalType};
    stored.message.serviceCentreTime = time;
    auto& data = stored.message.userData;
    data.alphabet = sms::Alphabet::Ucs2;
    if (count > 0)
        data.concatenation = sms::Concatenation{reference, count, sequence};
    data.units = sms::Ucs2OctetsOf(*sms::CodePointsOfUtf8(text));
    data.text = text;
    return stored;
}

std::vector<std::string> Texts(const std::vector<ShownMessage>& messages) {
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.text);
    return texts;
}

TEST(PendingParts, AWholeMessageAtOnceALongOneWhenItsLastPartIsIn) {
    PendingParts pending(kWait);
    EXPECT_EQ(pending.Add(Message(1, "Hi"), true, kStart), Added::Held);
    EXPECT_EQ(pending.Add(Message(4, "C", 3, 3), true, kStart), Added::Held);
    EXPECT_EQ(pending.Add(Message(2, "A", 1, 3), false, kStart), Added::Held);
    EXPECT_EQ(Texts(pending.Take(kStart)), std::vector<std::string>{"Hi"});
    EXPECT_EQ(pending.NextDue(), kStart + kWait);
    EXPECT_EQ(pending.Add(Message(3, "B", 2, 3), false, kStart + seconds(5)), Added::Held);
    const auto taken = pending.Take(kStart + seconds(5));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, "ABC");
    EXPECT_EQ(taken[0].indexes, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(taken[0].status, "unread");  // one of its parts was
    EXPECT_TRUE(pending.Empty());
    EXPECT_EQ(pending.NextDue(), std::nullopt);
    EXPECT_TRUE(pending.Take(kStart + seconds(500)).empty());  // each once
}

TEST(PendingParts, APartMissingWaitsFromTheLatestPart) {
    PendingParts pending(kWait);
    pending.Add(Message(5, "A", 1, 3), true, kStart);
    pending.Add(Message(6, "C", 3, 3), true, kStart + seconds(30));
    EXPECT_EQ(pending.NextDue(), kStart + seconds(30) + kWait);
    EXPECT_TRUE(pending.Take(kStart + seconds(89)).empty());
    const auto taken = pending.Take(kStart + seconds(90));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].missing, std::vector<int>{2});
    EXPECT_EQ(taken[0].text, "A[part 2 of 3 missing]C");
    EXPECT_EQ(taken[0].indexes, (std::vector<int>{5, 6}));
}

TEST(PendingParts, ARepeatIsPassedOverAndARereadIndexReplaced) {
    PendingParts pending(kWait);
    pending.Add(Message(1, "A", 1, 2), true, kStart);
    pending.Add(Message(1, "A", 1, 2), true, kStart);  // the modem announced index 1 twice
    pending.Add(Message(9, "A", 1, 2), true, kStart);  // the network delivered part 1 twice
    pending.Add(Message(2, "B", 2, 2), true, kStart);
    const auto taken = pending.Take(kStart);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, "AB");
    EXPECT_EQ(taken[0].copies, std::vector<int>{9});
    EXPECT_EQ(pending.Add(Message(2, "B", 2, 2), true, kStart + seconds(1)), Added::Seen);
    EXPECT_EQ(pending.Add(Message(1, "A", 1, 2), true, kStart + seconds(1)), Added::Seen);
    // once more from the network, at an index of its own, after the message was handed on
    EXPECT_EQ(pending.Add(Message(11, "A", 1, 2), true, kStart + seconds(2)), Added::Repeat);
    EXPECT_TRUE(pending.Empty());
    EXPECT_TRUE(pending.Take(kStart + seconds(500)).empty());
}

// An alarm panel that sends one text several times within a second: each is a message.
TEST(PendingParts, MessagesAlikeAtTwoIndexesAreTwoMessages) {
    PendingParts pending(kWait);
    for (int index = 1; index <= 3; ++index)
        EXPECT_EQ(pending.Add(Message(index, "door open"), true, kStart), Added::Held);
    EXPECT_EQ(Texts(pending.Take(kStart)),
              (std::vector<std::string>{"door open", "door open", "door open"}));
    EXPECT_EQ(pending.Add(Message(4, "door open"), true, kStart), Added::Held);
    EXPECT_EQ(pending.Add(Message(2, "door open"), true, kStart), Added::Seen) << "read again";
    EXPECT_EQ(Texts(pending.Take(kStart)), std::vector<std::string>{"door open"});
}

// A message handed on whose keeping failed is taken again when it is read again.
TEST(PendingParts, AReleasedMessageIsTakenAgain) {
    PendingParts pending(kWait);
    pending.Add(Message(1, "A", 1, 2), true, kStart);
    pending.Add(Message(2, "B", 2, 2), true, kStart);
    ASSERT_EQ(pending.Take(kStart).size(), 1u);
    pending.Release({1, 2});
    EXPECT_EQ(pending.Add(Message(1, "A", 1, 2), true, kStart), Added::Held);
    EXPECT_EQ(pending.Add(Message(2, "B", 2, 2), true, kStart), Added::Held);
    EXPECT_EQ(Texts(pending.Take(kStart)), std::vector<std::string>{"AB"});
}

// What was stored while watch was not running comes out oldest first, zones counted.
TEST(PendingParts, OldestFirst) {
    PendingParts pending(kWait);
    pending.Add(Message(1, "noon UTC", 0, 0, {2024, 3, 9, 12, 0, 0, 0, true}), true, kStart);
    pending.Add(Message(2, "noon UTC+1", 0, 0, {2024, 3, 9, 12, 0, 0, 4, true}), true, kStart);
    pending.Add(Message(3, "long, 10:00 UTC", 2, 2, {2024, 3, 9, 10, 0, 0, 0, true}), true, kStart);
    pending.Add(Message(4, "morning", 0, 0, {2024, 3, 9, 8, 0, 0, 0, true}), true, kStart);
    pending.Add(Message(5, "", 1, 2, {2024, 3, 9, 10, 0, 0, 0, true}), true, kStart);
    EXPECT_EQ(Texts(pending.Take(kStart)),
              (std::vector<std::string>{"morning", "long, 10:00 UTC", "noon UTC+1", "noon UTC"}));
}

TEST(PendingParts, TakeAllGivesWhatIsStillWaiting) {
    PendingParts pending(kWait);
    pending.Add(Message(5, "A", 1, 2), false, kStart);
    const auto all = pending.TakeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].missing, std::vector<int>{2});
    EXPECT_EQ(all[0].status, "read");
    EXPECT_TRUE(pending.Empty());
}

// Many unfinished messages held: each one's parts are its own, and one that is due or whole is
// handed on alone, when it is, whatever the others wait for.
TEST(PendingParts, AmongManyHeldEachMessageGoesWhenItIsDue) {
    PendingParts pending(kWait);
    for (int i = 0; i < 200; ++i)
        pending.Add(Message(1000 + i, "x", 1, 2, {2024, 3, 9, 12, 0, 0, 4, true}, i), true, kStart);
    EXPECT_TRUE(pending.Take(kStart).empty());
    pending.Add(Message(1, "A", 1, 2, {2024, 3, 9, 12, 0, 0, 4, true}, 300), true,
                kStart + seconds(50));
    EXPECT_TRUE(pending.Take(kStart + seconds(50)).empty());
    EXPECT_EQ(pending.NextDue(), kStart + kWait);
    // The part of reference 5 at index 1005 is stored again as another message's part.
    pending.Add(Message(1005, "B", 2, 2, {2024, 3, 9, 12, 0, 0, 4, true}, 300), true,
                kStart + seconds(55));
    EXPECT_EQ(Texts(pending.Take(kStart + seconds(55))), std::vector<std::string>{"AB"});
    const auto due = pending.Take(kStart + kWait);
    EXPECT_EQ(due.size(), 199u);
    EXPECT_TRUE(pending.Empty());
}

}  // namespace
