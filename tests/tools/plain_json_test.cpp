// The store's rows written straight as JSON lines are what the QJson way writes, byte for
// byte; a row it cannot write plainly is left to the QJson way.
#include <gtest/gtest.h>

#include "cli_json.h"
#include "plain_json.h"
#include "record_json.h"

namespace {

// Builds rows by hand and compares the plain writer's line with JsonLine of the QJson object for
// the same row, so a change of escaping, key order or null handling in one path alone fails here.
// Received varies the text, the time and the missing parts, and keeps the other fields fixed. The
// last test marks the limit of the plain path, which gives no line at all for text outside
// printable ASCII.
StoredReceived Received(std::string text, std::string time = "2024-03-09T12:00:00+01:00",
                        std::string missing = "") {
    StoredReceived row;
    row.id = 12;
    row.message = {"host:/dev/ttyUSB0", "+4712345678", time, text, 3, "4,7,5", missing};
    row.receivedAt = "2024-03-09T11:00:01Z";
    return row;
}

TEST(PlainJson, ReceivedRowsAsQJsonWritesThem) {
    const StoredReceived rows[] = {
        Received("plain text"),
        Received("quotes \" and \\ backslashes \\\\\""),
        Received("no time", ""),
        Received("parts missing", "2024-03-09T12:00:00+01:00", "2"),
        Received(""),
    };
    for (const auto& row : rows) {
        const auto plain = PlainReceivedLine(row);
        ASSERT_TRUE(plain) << row.message.text;
        EXPECT_EQ(*plain, JsonLine(ReceivedJson(row)));
    }
}

TEST(PlainJson, OutgoingRowsAsQJsonWritesThem) {
    OutgoingRecord sent;
    sent.id = 7;
    sent.to = "+4712345678";
    sent.text = "a \"sent\" one";
    sent.state = "sent";
    sent.sentBy = "host:/dev/ttyUSB0";
    // The reference without a value sits in the middle, so a writer that skipped it would shift 19
    // to the wrong part.
    sent.references = {17, std::nullopt, 19};
    sent.tries = 1;
    sent.report = true;
    sent.queuedAt = "2024-03-09T11:00:01Z";
    sent.finishedAt = "2024-03-09T11:00:02Z";
    sent.parts = 3;
    // Leaves the text, references and finishing time empty and sets the modem, error and next try
    // instead, so the two records cover different optional fields.
    OutgoingRecord queued;
    queued.id = 8;
    queued.to = "555";
    queued.state = "queued";
    queued.forModem = "host:/dev/ttyUSB1";
    queued.error = "refused for now";
    queued.nextTryAt = "2024-03-09T11:05:00.000Z";
    const std::pair<OutgoingRecord, OutgoingNotes> rows[] = {
        {sent, {"delivered", ""}}, {queued, {"", "no gateway takes it"}}, {queued, {}}};
    for (const auto& [row, notes] : rows) {
        auto object = OutgoingJson(row);
        // OutgoingJson gets these two keys added here, null when the note is empty. QJsonObject
        // keeps its keys sorted, so the plain writer has to put them in their sorted places, not
        // at the end.
        object.insert("delivery", notes.delivery.empty() ? QJsonValue()
                                                         : QString::fromStdString(notes.delivery));
        object.insert("waiting", notes.waiting.empty() ? QJsonValue()
                                                       : QString::fromStdString(notes.waiting));
        const auto plain = PlainOutgoingLine(row, notes);
        ASSERT_TRUE(plain) << row.id;
        EXPECT_EQ(*plain, JsonLine(object));
    }
}

// Controls, other scripts and bytes that are not UTF-8 need QJson's escapes.
TEST(PlainJson, AnythingButPrintableAsciiIsLeftToQJson) {
    // 0x7f comes right after the last printable character, and 0xff cannot occur in UTF-8.
    for (const std::string text : {"line\nbreak", "tab\there", "Zażółć", "🙂", "\x7f", "\xff"})
        EXPECT_FALSE(PlainReceivedLine(Received(text))) << text;
    // The text is fine and the tab is in the recipient, so the check must cover more than the
    // text.
    OutgoingRecord row;
    row.text = "fine";
    row.to = "+47\t1";
    EXPECT_FALSE(PlainOutgoingLine(row, {}));
}

}  // namespace
