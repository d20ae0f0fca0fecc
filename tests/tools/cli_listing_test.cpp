// telvara list's loop: it ends at the listing's final result, and by quiet time only when the
// modem gives none. The scripted pump's time is virtual, so what arrives after the end shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "cli_watch.h"
#include "counted_listing.h"
#include "listing.h"
#include "scripted_modem.h"
#include "telvara.h"

namespace {

constexpr char kList[] = "AT+CMGL=\"ALL\"\r";
constexpr char kHeader1[] = "+CMGL: 1,\"REC UNREAD\",\"5551230001\",,\"07/04/30,14:05:09-20\"\r\n";
constexpr char kHeader2[] = "+CMGL: 2,\"REC READ\",\"5551230002\",,\"07/04/30,14:06:00-20\"\r\n";

struct ListingCase {
    const char* name;
    std::vector<std::string> answer;  // pieces that answer the listing command
    std::vector<std::string> later;   // pieces that come after them
    std::vector<std::string> texts;   // the entries taken
    ListingEnd end;
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, EndsAtItsFinalResult) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    ScriptedSerialPort& port = *owned;
    ScriptedPump pump(port);
    Telvara mm(std::move(owned), pump);
    ASSERT_TRUE(mm.Connect(1));
    port.Answer(kList, GetParam().answer);
    std::vector<std::string> texts;
    const ListingEnd end =
        ListUntilEnd(mm, pump, std::chrono::milliseconds(100), [&](const ListedEntry& e) {
            texts.push_back(e.msg);
            // What comes later is on its way once the answer has begun.
            if (texts.size() == 1)
                for (const auto& piece : GetParam().later) port.Arrive(piece);
        });
    EXPECT_EQ(end, GetParam().end);
    EXPECT_EQ(texts, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Listing,
    ::testing::Values(
        ListingCase{"OkEndsIt",
                    {std::string(kHeader1) + "one\r\n", "\r\nOK\r\n"},
                    {std::string(kHeader2) + "late\r\n"},
                    {"one"},
                    ListingEnd::Ok},
        ListingCase{"EntriesInOneReadWithTheOk",
                    {std::string(kHeader1) + "one\r\n" + kHeader2 + "two\r\n\r\nOK\r\n"},
                    {},
                    {"one", "two"},
                    ListingEnd::Ok},
        ListingCase{
            "TextOkIsAnEntry",
            {std::string(kHeader1) + "OK\r\n", std::string(kHeader2) + "two\r\n", "\r\nOK\r\n"},
            {},
            {"OK", "two"},
            ListingEnd::Ok},
        ListingCase{"StatusLinesDoNotEndIt",
                    {std::string(kHeader1) + "one\r\n", "\r\n+CREG: 1\r\n",
                     "\r\n+CMTI: \"SM\",3\r\n", std::string(kHeader2) + "two\r\n", "\r\nOK\r\n"},
                    {},
                    {"one", "two"},
                    ListingEnd::Ok},
        ListingCase{
            "UnreadableEntryLosesNoOther",
            {"+CMGL: x,\"REC READ\"\r\nbad\r\n" + std::string(kHeader2) + "two\r\n\r\nOK\r\n"},
            {},
            {"two"},
            ListingEnd::Ok},
        ListingCase{"ErrorEndsIt", {"\r\n+CMS ERROR: 500\r\n"}, {}, {}, ListingEnd::Refused},
        ListingCase{"NoFinalResultEndsByQuiet",
                    {std::string(kHeader1) + "one\r\n", std::string(kHeader2) + "two\r\n"},
                    {},
                    {"one", "two"},
                    ListingEnd::Quiet}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingOnAClosedPort, IsNotAsked) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    ScriptedPump pump(*owned);
    Telvara mm(std::move(owned), pump);
    EXPECT_EQ(ListUntilEnd(mm, pump, std::chrono::milliseconds(100), [](const ListedEntry&) {}),
              ListingEnd::NotAsked);
}

}  // namespace

// PDU listings from a modem that may be hostile: every entry dropped is named, and a listing
// that goes on past its bound is cut.
class PduListingOf : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<ScriptedSerialPort>();
        port = owned.get();
        pump = std::make_unique<ScriptedPump>(*port);
        mm = std::make_unique<Telvara>(std::move(owned), *pump);
        ASSERT_TRUE(mm->Connect(1));
    }
    ListingEnd List(const std::vector<std::string>& answer, ListingBound bound = {}) {
        port->Answer("AT+CMGL=4\r", answer);
        return ListPdusUntilEnd(*mm, *pump, std::chrono::milliseconds(100), bound, listing);
    }
    static std::string Entry(int index, const std::string& pdu, int length = 5) {
        return "+CMGL: " + std::to_string(index) + ",1,," + std::to_string(length) + "\r\n" + pdu +
               "\r\n";
    }

    ScriptedSerialPort* port = nullptr;
    std::unique_ptr<ScriptedPump> pump;
    std::unique_ptr<Telvara> mm;
    PduListing listing;
};

TEST_F(PduListingOf, EveryDroppedEntryIsNamedWithItsIndexAndWhy) {
    EXPECT_EQ(
        List({Entry(1, "0011223344") + Entry(2, "0011", 300) + Entry(3, "") + Entry(4, "not hex") +
              "+CMGL: x,1,,5\r\n0011\r\n" + Entry(6, "00AA") + "\r\nOK\r\n"}),
        ListingEnd::Ok);
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[0].index, 1);
    EXPECT_EQ(listing.entries[1].index, 6);
    EXPECT_EQ(listing.dropped,
              (std::vector<std::string>{
                  "the entry at index 2: its header does not read (+CMGL: 2,1,,300)",
                  "the entry at index 3: its PDU line is empty",
                  "the entry at index 4: its PDU line is not hex digits",
                  "an entry: its header does not read (+CMGL: x,1,,5)"}));
}

// A listing short of what AT+CPMS? says is stored (an earlier program's OK taken for its end)
// is said and listed again; one that agrees is listed once; one that stays short, three times.
struct CountedCase {
    const char* name;
    std::vector<int> entries;  // what each listing gives
    int stored;
    int listings;
    bool endedShort;
};

class CountedListing : public PduListingOf, public ::testing::WithParamInterface<CountedCase> {};

TEST_P(CountedListing, ListsAgainWhileShortOfTheStorage) {
    const std::string count = std::to_string(GetParam().stored);
    port->Answer("AT+CPMS?\r", {"\r\n+CPMS: \"SM\"," + count + ",30,\"SM\"," + count + ",30,\"SM\"," +
                                   count + ",30\r\n\r\nOK\r\n"});
    std::ostringstream out, err;
    CliOutput output{out, err};
    std::size_t listings = 0;
    bool endedShort = false;
    const auto entries = ListCounted(
        *mm, output,
        [&](std::size_t& seen) -> std::optional<std::vector<StoredPduEntry>> {
            const auto& given = GetParam().entries;
            std::string answer;
            for (int i = 1; i <= given[std::min(listings, given.size() - 1)]; ++i)
                answer += Entry(i, "00112233");
            ++listings;
            listing = {};
            if (List({answer + "\r\nOK\r\n"}) != ListingEnd::Ok)
                return std::nullopt;
            seen = listing.entries.size();
            return listing.entries;
        },
        &endedShort);
    ASSERT_TRUE(entries);
    EXPECT_EQ(static_cast<int>(listings), GetParam().listings);
    EXPECT_EQ(endedShort, GetParam().endedShort);
    EXPECT_EQ(err.str().find("listing it again") != std::string::npos, GetParam().listings > 1)
        << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountedListing,
    ::testing::Values(CountedCase{"AgreesAtOnce", {2}, 2, 1, false},
                      CountedCase{"ShortThenWhole", {0, 2}, 2, 2, false},
                      CountedCase{"StaysShort", {1}, 2, 3, true},
                      CountedCase{"MoreThanCounted", {3}, 2, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A modem that lists without end: taken up to the bound, then no more.
TEST_F(PduListingOf, AnEndlessListingIsCutAtItsBound) {
    std::vector<std::string> endless;
    for (int i = 1; i <= 40; ++i) endless.push_back(Entry(i, "00112233"));
    EXPECT_EQ(List(endless, {10, 1 << 20}), ListingEnd::Cut);
    EXPECT_EQ(listing.entries.size(), 10u);
}

TEST_F(PduListingOf, AListingOfTooManyBytesIsCut) {
    const std::string big(2000, 'A');
    std::vector<std::string> pieces;
    for (int i = 1; i <= 40; ++i) pieces.push_back(Entry(i, big));
    EXPECT_EQ(List(pieces, {255, 10000}), ListingEnd::Cut);
    EXPECT_EQ(listing.entries.size(), 5u);
}

// The bound of a listing takes every entry of the storage: of the storage's size when AT+CPMS?
// says it, more than 255 too, and of the largest storage met when the modem does not answer it
// (total 0).
struct BoundCase {
    const char* name;
    int total;
    int entries;
};

class PduListingBound : public PduListingOf, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(PduListingBound, TakesEveryEntryOfTheStorage) {
    const ListingBound bound = BoundOfStorage(GetParam().total);
    EXPECT_EQ(bound.bytes, 4u * 1024 * 1024);
    std::vector<std::string> pieces;
    for (int i = 1; i <= GetParam().entries; ++i) pieces.push_back(Entry(i, "00112233"));
    pieces.push_back("\r\nOK\r\n");
    EXPECT_EQ(List(pieces, bound), ListingEnd::Ok);
    EXPECT_EQ(listing.entries.size(), static_cast<std::size_t>(GetParam().entries));
    EXPECT_TRUE(listing.dropped.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PduListingBound,
                         ::testing::Values(BoundCase{"NoAnswerToCpms", 0, 300},
                                           BoundCase{"SmallStorageFull", 30, 30},
                                           BoundCase{"StorageOf400", 400, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest storage taken whole, listed in one arrival by a modem that does not say its size:
// the driver's queue holds all of it.
TEST_F(PduListingOf, TheLargestStorageInOneArrivalIsTakenWhole) {
    std::string all;
    for (int i = 1; i <= static_cast<int>(kUnknownStorageBound); ++i) all += Entry(i, "00112233");
    EXPECT_EQ(List({all + "\r\nOK\r\n"}, BoundOfStorage(0)), ListingEnd::Ok);
    EXPECT_EQ(listing.entries.size(), kUnknownStorageBound);
    EXPECT_TRUE(listing.dropped.empty());
}

// 1100 entries in one arrival, faster than they are taken: the driver's queue holds 1001 of
// them; each header stays with its own PDU, and those dropped are counted, never half kept.
TEST_F(PduListingOf, EntriesBeyondTheQueueAreDroppedWholeAndTold) {
    std::string all;
    char pdu[8];
    for (int i = 1; i <= 1100; ++i) {
        std::snprintf(pdu, sizeof pdu, "00%04X", i);
        all += Entry(i, pdu);
    }
    EXPECT_EQ(List({all + "\r\nOK\r\n"}, {2000, 1 << 20}), ListingEnd::Ok);
    ASSERT_FALSE(listing.entries.empty());
    for (const auto& entry : listing.entries) {
        std::snprintf(pdu, sizeof pdu, "00%04X", entry.index);
        EXPECT_EQ(entry.pdu, pdu) << "index " << entry.index;
    }
    ASSERT_EQ(listing.dropped.size(), 1u);
    EXPECT_EQ(listing.dropped[0], std::to_string(1100 - listing.entries.size()) +
                                      " entries: they came faster than they were taken");
    EXPECT_LT(listing.entries.size(), 1100u);
}
