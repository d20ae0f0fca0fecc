// Joining the stored parts of concatenated messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sms/joining.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

// Gives JoinMessages small stores of parts and checks the joined text, the storage indexes in part
// order, and the duplicates, missing parts and time it reports. Part builds a stored message as
// decoding would leave it, and Single one without concatenation; by default parts share reference
// 7, sender kAnna and time kNoon, so a test spells out just what differs. Parts join when sender,
// reference, reference width and part count agree and their times are close. The joined messages
// are expected in the order of their storage indexes.
const sms::Address kAnna{"+4712345678", 0x91};
const sms::Address kBank{"Bank", 0xD0};
// The 4 is the zone in quarter hours, +01:00, so this is 11:00 in UTC.
constexpr sms::Timestamp kNoon{2024, 3, 9, 12, 0, 0, 4, true};

// Adds to the fields without carrying into the day: 50 gives 12:50, while 24 * 60 gives hour 36 of
// the same date. Minutes stay below 60 because kNoon starts at minute 0.
sms::Timestamp MinutesAfterNoon(int minutes) {
    sms::Timestamp t = kNoon;
    t.hour += minutes / 60;
    t.minute += minutes % 60;
    return t;
}

// A stored part in UCS2, with its units as decoding leaves them.
sms::StoredDeliver Part(int index, std::string text, int sequence, int count, int reference = 7,
                        const sms::Address& sender = kAnna, sms::Timestamp time = kNoon) {
    sms::StoredDeliver stored{index, {}};
    stored.message.sender = sender;
    stored.message.serviceCentreTime = time;
    auto& data = stored.message.userData;
    data.alphabet = sms::Alphabet::Ucs2;
    // A count of 0 leaves the concatenation empty, which is how Single makes a message that is no
    // part.
    if (count > 0)
        data.concatenation = sms::Concatenation{reference, count, sequence};
    // The units are made first, because the next line moves the text away.
    data.units = sms::Ucs2OctetsOf(*sms::CodePointsOfUtf8(text));
    data.text = std::move(text);
    return stored;
}

sms::StoredDeliver Single(int index, std::string text) {
    return Part(index, std::move(text), 0, 0);
}

// The indexes come in part order, 2, 9, 4, and not in the order of storage or of their numbers.
TEST(Joining, PartsStoredInAnyOrder) {
    const std::vector<sms::StoredDeliver> stored{Part(4, "C", 3, 3), Part(2, "A", 1, 3),
                                                 Part(9, "B", 2, 3)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].text, "ABC");
    EXPECT_EQ(joined[0].indexes, (std::vector<int>{2, 9, 4}));
    EXPECT_EQ(joined[0].partCount, 3);
    EXPECT_EQ(joined[0].reference, 7);
    EXPECT_TRUE(joined[0].Complete());
    EXPECT_EQ(joined[0].sender, kAnna);
}

// Index 3 repeats part 1 with the same text, so it adds nothing to the text and is listed apart
// from the indexes that were used.
TEST(Joining, PartStoredTwiceTakenOnce) {
    const std::vector<sms::StoredDeliver> stored{Part(1, "A", 1, 2), Part(2, "B", 2, 2),
                                                 Part(3, "A", 1, 2)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].text, "AB");
    EXPECT_EQ(joined[0].indexes, (std::vector<int>{1, 2}));
    EXPECT_EQ(joined[0].duplicateIndexes, (std::vector<int>{3}));
}

// Each gap is marked in its own place in the text, so the reader sees where something is missing;
// the parts on either side keep their order.
TEST(Joining, MissingPartsMarked) {
    const std::vector<sms::StoredDeliver> stored{Part(5, "A", 1, 4), Part(6, "D", 4, 4)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].text, "A[part 2 of 4 missing][part 3 of 4 missing]D");
    EXPECT_EQ(joined[0].indexes, (std::vector<int>{5, 6}));
    EXPECT_EQ(joined[0].missingParts, (std::vector<int>{2, 3}));
    EXPECT_FALSE(joined[0].Complete());
}

// The two messages lie interleaved, with the same sender, reference and count. The day between
// their stamps is all that tells old-2 from new-2.
TEST(Joining, SameReferenceAtAnotherTimeIsAnotherMessage) {
    const auto later = MinutesAfterNoon(24 * 60);
    const std::vector<sms::StoredDeliver> stored{
        Part(1, "old-1 ", 1, 2), Part(2, "new-1 ", 1, 2, 7, kAnna, later),
        Part(3, "new-2", 2, 2, 7, kAnna, later), Part(4, "old-2", 2, 2)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].text, "old-1 old-2");
    EXPECT_EQ(joined[0].indexes, (std::vector<int>{1, 4}));
    EXPECT_EQ(joined[0].time, kNoon);
    EXPECT_EQ(joined[1].text, "new-1 new-2");
    EXPECT_EQ(joined[1].indexes, (std::vector<int>{2, 3}));
    EXPECT_EQ(joined[1].time, later);
}

TEST(Joining, IncompleteMessageDoesNotTakeAPartOfALaterOne) {
    // The first message lacks part 2; the second, half an hour later, has all three.
    const auto later = MinutesAfterNoon(30);
    // Time alone does not keep these apart, since parts fifty minutes apart may still join. The
    // second part 1 has another text and so opens a second message; b2, which would fit the gap in
    // the first, must go to the message whose stamp it shares.
    const std::vector<sms::StoredDeliver> stored{
        Part(1, "a1", 1, 3), Part(2, "a3", 3, 3), Part(3, "b1", 1, 3, 7, kAnna, later),
        Part(4, "b2", 2, 3, 7, kAnna, later), Part(5, "b3", 3, 3, 7, kAnna, later)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].text, "a1[part 2 of 3 missing]a3");
    EXPECT_EQ(joined[1].text, "b1b2b3");
    EXPECT_EQ(joined[1].indexes, (std::vector<int>{3, 4, 5}));
}

// Together the two would look complete, parts 1 and 2 of 2. Three days apart they give two
// messages, each lacking the other half.
TEST(Joining, PartsDaysApartStayApart) {
    const std::vector<sms::StoredDeliver> stored{
        Part(1, "a1", 1, 2), Part(2, "b2", 2, 2, 7, kAnna, MinutesAfterNoon(3 * 24 * 60))};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].missingParts, (std::vector<int>{2}));
    EXPECT_EQ(joined[1].missingParts, (std::vector<int>{1}));
}

TEST(Joining, StampsOfOtherZonesCompareInUtc) {
    // 12:00 at +01:00 and 11:05 at +00:00 are five minutes apart.
    const sms::Timestamp london{2024, 3, 9, 11, 5, 0, 0, true};
    const std::vector<sms::StoredDeliver> stored{Part(1, "a", 1, 2),
                                                 Part(2, "b", 2, 2, 7, kAnna, london)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].text, "ab");
}

// Part 1 of one message and part 2 of another: they must not be taken for one message.
struct ApartCase {
    const char* name;
    // A plain function pointer, so the rows use lambdas without captures. It alters the second
    // part after both were built alike.
    void (*change)(sms::StoredDeliver& second);
    std::size_t messages;
};

class PartsOfOtherMessages : public ::testing::TestWithParam<ApartCase> {
public:
    friend void PrintTo(const ApartCase& c, std::ostream* os) { *os << c.name; }
};

TEST_P(PartsOfOtherMessages, StayApart) {
    std::vector<sms::StoredDeliver> stored{Part(1, "a", 1, 2), Part(2, "b", 2, 2)};
    GetParam().change(stored[1]);
    EXPECT_EQ(sms::JoinMessages(stored).size(), GetParam().messages);
}

// Each row changes one field, and the first none, to show that the unchanged pair does join. The
// last two rows bracket the time limit: fifty minutes still join, two hours do not. Reference 7 in
// eight bits and 7 in sixteen count as different references.
const ApartCase kApartCases[] = {
    {"SameMessage", [](sms::StoredDeliver&) {}, 1},
    {"OtherSender", [](sms::StoredDeliver& s) { s.message.sender = kBank; }, 2},
    {"OtherTypeOfNumber", [](sms::StoredDeliver& s) { s.message.sender.type = 0x81; }, 2},
    {"OtherReference",
     [](sms::StoredDeliver& s) { s.message.userData.concatenation->reference = 8; }, 2},
    {"OtherPartCount", [](sms::StoredDeliver& s) { s.message.userData.concatenation->count = 3; },
     2},
    {"OtherReferenceWidth",
     [](sms::StoredDeliver& s) { s.message.userData.concatenation->wideReference = true; }, 2},
    {"TwoHoursLater",
     [](sms::StoredDeliver& s) { s.message.serviceCentreTime = MinutesAfterNoon(120); }, 2},
    {"FiftyMinutesLater",
     [](sms::StoredDeliver& s) { s.message.serviceCentreTime = MinutesAfterNoon(50); }, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, PartsOfOtherMessages, ::testing::ValuesIn(kApartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A joined message takes its place among the singles by index: AB holds 3 and 5, so it stands
// between 1 and 8. Its own indexes still read 5, 3, because part 1 is stored at 5.
TEST(Joining, SinglesStandAloneInIndexOrder) {
    const std::vector<sms::StoredDeliver> stored{Single(8, "later"), Part(3, "B", 2, 2),
                                                 Single(1, "first"), Part(5, "A", 1, 2)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[0].text, "first");
    EXPECT_EQ(joined[0].indexes, (std::vector<int>{1}));
    EXPECT_FALSE(joined[0].reference);
    EXPECT_EQ(joined[1].text, "AB");
    EXPECT_EQ(joined[1].indexes, (std::vector<int>{5, 3}));
    EXPECT_EQ(joined[2].text, "later");
}

TEST(Joining, SurrogatePairCutBetweenPartsReadsWhole) {
    // Some phones cut between the two halves of a pair; joined as units, it reads whole.
    const std::string emoji = sms::Ucs2OctetsOf(U"😀");
    // The texts are left empty, so the expected result can come from the units alone.
    auto first = Part(1, "", 1, 2);
    auto second = Part(2, "", 2, 2);
    first.message.userData.units = sms::Ucs2OctetsOf(U"a") + emoji.substr(0, 2);
    second.message.userData.units = emoji.substr(2) + sms::Ucs2OctetsOf(U"b");
    const std::vector<sms::StoredDeliver> stored{first, second};
    EXPECT_EQ(sms::JoinMessages(stored)[0].text, "a😀b");
}

TEST(Joining, PartsMadeByHandGiveTheirText) {
    std::vector<sms::StoredDeliver> stored{Part(1, "Ж", 2, 2), Part(2, "a", 1, 2),
                                           Part(3, "b", 1, 2)};
    // With no units to join, the text of each part is used. Both first parts share reference and
    // time, but their texts differ, so the second is no duplicate; the one part 2 goes to the
    // first of them.
    for (auto& s : stored) s.message.userData.units.clear();
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 2u);  // two first parts of other texts: two messages
    EXPECT_EQ(joined[0].text, "aЖ");
    EXPECT_EQ(joined[1].text, "b[part 2 of 2 missing]");
}

TEST(Joining, PartsOfTwoAlphabetsReadEachInItsOwn) {
    auto gsm = Part(1, "", 1, 2);
    gsm.message.userData.alphabet = sms::Alphabet::Gsm7;
    // The escape and 65 are two septets for one character. They must be read by the GSM table even
    // though the other part is UCS2.
    gsm.message.userData.units = std::string("ab\x1B\x65", 4);  // "ab€"
    const std::vector<sms::StoredDeliver> stored{gsm, Part(2, "Ж", 2, 2)};
    EXPECT_EQ(sms::JoinMessages(stored)[0].text, "ab€Ж");
}

// Part 1 is stamped 12:02 and part 2 12:00. The message takes the earlier time, whichever part
// carries it.
TEST(Joining, EarliestValidStampNamesTheMessage) {
    const std::vector<sms::StoredDeliver> stored{Part(1, "a", 1, 2, 7, kAnna, MinutesAfterNoon(2)),
                                                 Part(2, "b", 2, 2)};
    EXPECT_EQ(sms::JoinMessages(stored)[0].time, kNoon);
}

}  // namespace
