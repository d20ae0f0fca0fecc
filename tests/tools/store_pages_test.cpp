// The listings' pages (inbox, outbox) read the same rows, field for field, as the store's other
// reads give them, on SQLite (which reads them its own way) and on PostgreSQL.
#include <sstream>

#include "store_fixture.h"

namespace {

using namespace std::string_literals;

// All the fields go into one string, so that a single comparison covers them and a failure prints
// both rows in full. The text is a std::string and is written by its length, so a NUL inside it
// does not cut the row short.
std::string Shown(const StoredReceived& row) {
    const ReceivedRecord& m = row.message;
    std::ostringstream shown;
    shown << row.id << '|' << m.modem << '|' << m.from << '|' << m.time << '|' << m.text << '|'
          << m.parts << '|' << m.indexes << '|' << m.missing << '|'
          << (m.reference ? std::to_string(*m.reference) : "none") << '|' << row.receivedAt
          << '|' << row.handed;
    return shown.str();
}

// A part without a reference is shown as a dash and keeps its place: 17, none, 18 reads
// "17,-,18,". Leaving it out would make that list look like 17, 18.
std::string Shown(const OutgoingRecord& m) {
    std::ostringstream shown;
    shown << m.id << '|' << m.to << '|' << m.text << '|' << m.state << '|' << m.forModem << '|'
          << m.sentBy << '|' << m.tries << '|' << m.error << '|' << m.report << '|' << m.queuedAt
          << '|' << m.finishedAt << '|' << m.nextTryAt << '|' << m.parts << '|';
    for (const auto& reference : m.references)
        shown << (reference ? std::to_string(*reference) : "-") << ',';
    return shown.str();
}

template <typename Row>
std::vector<std::string> AllShown(const std::vector<Row>& rows) {
    std::vector<std::string> shown;
    for (const auto& row : rows) shown.push_back(Shown(row));
    return shown;
}

class StorePages : public StoreFixture {
protected:
    // Texts that a conversion could change: beyond ASCII, a NUL inside (SQLite only: a text
    // of PostgreSQL cannot hold one), nothing at all.
    std::vector<std::string> Texts() const {
        // The suffix s keeps what follows the NUL: "before\0after"s has 12 characters, while a
        // std::string made from the bare literal would stop after the 6 of "before".
        return {"Привет 👋 你好", GetParam() ? "before after"s : "before\0after"s, "",
                "plain \"quoted\""};
    }
};

// Four rows are kept that differ in every field the loop can vary, then two ways of reading them
// are compared with each other, not with values written out here.
TEST_P(StorePages, ReceivedRowsReadAsTheyWereKept) {
    const auto texts = Texts();
    long long id = 0;
    bool handed = false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The first row has no time, and only the second has something in its last field. Rows 1
        // and 3, counted from 0, get the references 201 and 203; the others have none, so both
        // cases are read.
        ReceivedRecord message{"host:/dev/ttyUSB0", "+4712345678", i ? "2024-03-09T12:00:00+01:00" : "",
                               texts[i], static_cast<int>(i + 1), std::to_string(i) + ",7",
                               i == 1 ? "2" : ""};
        if (i % 2)
            message.reference = 200 + static_cast<int>(i);
        ASSERT_EQ(store->KeepReceived(message, id, handed), Keeping::New) << store->Error();
    }
    // KeepReceived writes the id of the row it kept into id, so after the loop this is the last
    // row. It alone is marked, and the listing has to show both values of handed.
    ASSERT_TRUE(store->MarkHanded(id));
    const auto all = store->Received();
    ASSERT_TRUE(all) << store->Error();
    const auto page = store->ReceivedAfter(0, 100);
    ASSERT_TRUE(page) << store->Error();
    EXPECT_EQ(AllShown(*page), AllShown(*all));
    // A page starts after the id it is given and holds at most its limit.
    const auto middle = store->ReceivedAfter((*all)[0].id, 2);
    ASSERT_TRUE(middle) << store->Error();
    // Four rows are there: the page starts after the first, and the limit of 2 leaves the fourth
    // out.
    EXPECT_EQ(AllShown(*middle), (std::vector<std::string>{Shown((*all)[1]), Shown((*all)[2])}));
}

TEST_P(StorePages, OutgoingRowsReadAsTheyWereKept) {
    const auto texts = Texts();
    std::vector<long long> ids;
    // The third message is for ttyUSB1 while the claims below are made for ttyUSB0, so it stays as
    // it was queued.
    for (std::size_t i = 0; i < texts.size(); ++i)
        ids.push_back(*store->Queue("+4712345678", texts[i], i == 2 ? "host:/dev/ttyUSB1" : "",
                                    i == 1, static_cast<int>(i)));
    ASSERT_TRUE(store->Claim("host:/dev/ttyUSB0"));
    const std::vector<std::optional<int>> references{17, std::nullopt, 18};
    // The first message has to be finished before the next claim, which then takes the second one.
    // With the third and fourth untouched, the page holds sent, postponed and queued rows.
    ASSERT_TRUE(store->Finish(ids[0], kSent, "", &references));
    ASSERT_TRUE(store->Claim("host:/dev/ttyUSB0"));
    ASSERT_TRUE(store->Postpone(ids[1], "network busy", std::chrono::minutes(1)));
    std::vector<OutgoingRecord> one_by_one;
    for (const long long id : ids) one_by_one.push_back(*store->Outgoing(id));
    const auto page = store->OutboxPage("", 0, 100);
    ASSERT_TRUE(page) << store->Error();
    // The empty first argument asks for no particular state: rows in different states all come
    // back, in the order of their ids.
    EXPECT_EQ(AllShown(*page), AllShown(one_by_one));
    // The page starts after the id given and not at it, so from the third id on only the fourth
    // message is left.
    const auto last = store->OutboxPage("", ids[2], 100);
    ASSERT_TRUE(last) << store->Error();
    EXPECT_EQ(AllShown(*last), (std::vector<std::string>{Shown(one_by_one[3])}));
}

// False runs the tests on SQLite and true on PostgreSQL. Texts reads the same parameter to choose
// its second text.
INSTANTIATE_TEST_SUITE_P(SqliteAndPostgres, StorePages, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
