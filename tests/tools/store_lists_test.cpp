// outbox, inbox and reports on a store the test fills: one message by its id, by state, the last
// few, taken back; the times and the delivery beside `sent`; a message waiting for a gateway.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "message_store.h"
#include "serve_runs.h"

namespace {

using namespace serve_test;

// The test fills the store through its own open connection, and the command under test opens the
// same file by its path. What the listings show has therefore gone through the file.
class StoreLists : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.path() + "/store.sqlite";
        std::string error;
        store = MessageStore::Open(*ParseStoreUrl(path.toStdString(), error), error,
                                   StoreOpening::CreateIfMissing);
        ASSERT_TRUE(store) << error;
    }
    Ran Run(const QStringList& args) { return Telvara(QStringList{"--store", path} + args); }
    // A message sent through modem A with one part of `reference`.
    long long Sent(const std::string& to, int reference) {
        // Claim is not told which message to take, so this works only while nothing else is
        // queued: the message just queued is then the one claimed, and its id is the one finished.
        // Each call leaves the queue empty for the next.
        const auto id = store->Queue(to, "to " + to, "", true, 1);
        EXPECT_TRUE(store->Claim("A"));
        const std::vector<std::optional<int>> references{reference};
        EXPECT_TRUE(store->Finish(*id, kSent, {}, &references));
        return *id;
    }

    // Members are destroyed in reverse order, so the store is closed before dir removes the folder
    // that holds its file.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<MessageStore> store;
};

// Three messages end as sent and differ only in their report, so the second column has to take its
// delivery part from the report.
TEST_F(StoreLists, OutboxShowsTheDeliveryBesideSentAndTheTimes) {
    const long long delivered = Sent("+15551230001", 11);
    const long long failed = Sent("+15551230002", 12);
    const long long pending = Sent("+15551230003", 13);
    // Each report repeats the modem "A", the reference and the number that Sent used, and carries
    // the id of its message last. Reference 11 goes with the first message, 12 with the second, 13
    // with the third.
    ASSERT_TRUE(store->KeepReport({"A", 11, "+15551230001", "delivered", 0, "2026-12-24T10:00:00Z", delivered}));
    ASSERT_TRUE(store->KeepReport({"A", 12, "+15551230002", "failed", 0x43, "2026-12-24T10:00:00Z", failed}));
    ASSERT_TRUE(store->KeepReport({"A", 13, "+15551230003", "pending", 0x20, "2026-12-24T10:00:00Z", pending}));
    const Ran outbox = Run({"outbox"});
    ASSERT_EQ(outbox.status, 0) << outbox.err;
    // Each line ends in a newline, so a plain split would give an empty fourth piece; skipping
    // empty parts leaves the three messages, in the order they were queued.
    const auto lines = QString::fromStdString(outbox.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].split('\t')[1], "sent, delivered");
    // The words after "failed" come from the status 0x43 kept with the report, for which the test
    // gave no text of its own.
    EXPECT_EQ(lines[1].split('\t')[1], "sent, failed: not obtainable");
    EXPECT_EQ(lines[2].split('\t')[1], "sent, pending");
    EXPECT_EQ(lines[0].split('\t').size(), 9) << "with when it was queued and finished";
    const auto json = JsonLines(Run({"outbox", QString::number(failed), "--json"}).out);
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["delivery"].toString(), "failed: not obtainable");
    EXPECT_FALSE(json[0]["queued_at"].toString().isEmpty());
    EXPECT_FALSE(json[0]["finished_at"].toString().isEmpty());
    const auto reports = JsonLines(Run({"reports", "--json"}).out);
    ASSERT_EQ(reports.size(), 3u);
    // The second report belongs to the message that failed. Its status is given in JSON as the
    // bare number, where outbox puts it in words.
    EXPECT_EQ(reports[1]["message_id"].toInteger(), failed);
    EXPECT_EQ(reports[1]["tp_status"].toInt(), 0x43);
}

TEST_F(StoreLists, OneByIdByStateOrTheLastFewAndOneTakenBack) {
    // A new store numbers its messages from 1, and the ids 1 to 4 are used as plain numbers below.
    // The claim takes message 1, so 2, 3 and 4 are still queued when the cancelling starts.
    for (int i = 1; i <= 4; ++i) store->Queue("+1555123000" + std::to_string(i), "m", "", false);
    ASSERT_TRUE(store->Claim("A"));
    const Ran cancelled = Run({"outbox", "--cancel", "3"});
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    EXPECT_EQ(cancelled.out, "cancelled\t3\n");
    // Message 1 was claimed above and may already be on its way, so it cannot be taken back; the
    // command ends with status 1.
    const Ran taken = Run({"outbox", "--cancel", "1"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_NE(taken.err.find("only a queued message is taken back"), std::string::npos) << taken.err;
    const auto ids = [&](const QStringList& args) {
        std::vector<long long> found;
        for (const auto& row : JsonLines(Run(QStringList{"outbox", "--json"} + args).out))
            found.push_back(row["id"].toInteger());
        return found;
    };
    EXPECT_EQ(ids({"--state", "queued"}), (std::vector<long long>{2, 4}));
    EXPECT_EQ(ids({"--state", "cancelled"}), (std::vector<long long>{3}));
    // The limit counts from the newest message, but the rows still come oldest first: of 1 to 4 it
    // gives 3 and 4, whatever their state.
    EXPECT_EQ(ids({"--limit", "2"}), (std::vector<long long>{3, 4}));
    EXPECT_EQ(ids({"2"}), (std::vector<long long>{2}));
    // An id that is not in the store is a failure of the command, status 1. A state that does not
    // exist is a mistake in the arguments, status 2.
    EXPECT_EQ(Run({"outbox", "9"}).status, 1);
    EXPECT_EQ(Run({"outbox", "--state", "lost"}).status, 2);
}

TEST_F(StoreLists, AMessageForAModemThatNoServeHoldsIsSaidToWait) {
    ASSERT_TRUE(store->Queue("+15551230001", "for B", "host:/dev/ttyUSB1", false));
    ASSERT_TRUE(store->Queue("+15551230001", "for A", "host:/dev/ttyUSB0", false));
    // Only the gateway on ttyUSB0 gives a sign of life. Both messages are queued alike, so the
    // beat alone decides which of them is shown as waiting.
    ASSERT_TRUE(store->Beat("host:/dev/ttyUSB0"));
    const auto rows = JsonLines(Run({"outbox", "--json"}).out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["waiting"].toString(), "waiting for a gateway on host:/dev/ttyUSB1");
    EXPECT_TRUE(rows[1]["waiting"].isNull()) << "its gateway beats";
}

}  // namespace
