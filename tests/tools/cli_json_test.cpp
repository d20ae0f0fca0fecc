// telvara --json: each item one object on one line, every text read back as it was.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <sstream>

#include "cli_json.h"
#include "cli_output.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

// Builds the values a listing, a delivery report, a send or a port query would show, turns each
// into a JSON line, and checks its fields after parsing the line again with Qt. Most tests go
// through Written, which chains JsonLine and ReadBack, so they also check that the object took
// exactly one line. Two tests search the raw line instead, because parsing would hide whether a
// character was escaped or drop a leading mark. The last test leaves JSON and checks the escapes
// that CliOutput writes to its error stream.
QJsonObject ReadBack(const std::string& line) {
    EXPECT_TRUE(line.ends_with('\n'));
    // The first newline must also be the last character. On an empty line find gives npos and
    // size() - 1 wraps to the same value, so only the ends_with check above catches that case.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "more than one line: " << line;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    // A line that fails to parse gives an empty object here, so the caller's field checks fail too
    // instead of stopping the run.
    return document.object();
}

QJsonObject Written(const QJsonObject& object) {
    return ReadBack(JsonLine(object));
}

// An element that is not an integer becomes -1, so it shows up as a mismatch instead of passing
// for 0. A value that is not an array gives an empty vector.
std::vector<int> Ints(const QJsonValue& value) {
    std::vector<int> ints;
    for (const auto& v : value.toArray()) ints.push_back(v.toInt(-1));
    return ints;
}

// Every part has the same sender and the same first concatenation value, so parts that differ in
// sequence can join into one message. The text must be valid UTF-8, since the decoded code points
// are dereferenced unchecked.
sms::StoredDeliver Part(int index, const std::string& text, int sequence, int count) {
    sms::StoredDeliver stored{index, {}};
    stored.message.sender = {"+4712345678", sms::kInternationalType};
    stored.message.serviceCentreTime = {2024, 3, 9, 12, 36, 21, 4, true};
    auto& data = stored.message.userData;
    data.alphabet = sms::Alphabet::Ucs2;
    // The count comes before the sequence here, the reverse of this function's parameters. Both
    // are ints, so a swap would still compile.
    data.concatenation = sms::Concatenation{7, count, sequence};
    data.units = sms::Ucs2OctetsOf(*sms::CodePointsOfUtf8(text));
    data.text = text;
    return stored;
}

TEST(MessageJson, ALongMessageWithAPartMissing) {
    const std::vector<sms::StoredDeliver> stored{Part(7, "Grüße ", 1, 3), Part(5, "👋", 3, 3)};
    const auto joined = sms::JoinMessages(stored);
    ASSERT_EQ(joined.size(), 1u);
    const QJsonObject m = Written(MessageJson(ShownOfJoined(joined[0], true)));
    EXPECT_EQ(m["type"].toString(), "message");
    // The message goes by the index of its first part, 7, not by the lowest index, 5.
    EXPECT_EQ(m["index"].toInt(), 7);
    EXPECT_EQ(Ints(m["indexes"]), (std::vector<int>{7, 5}));
    EXPECT_EQ(m["status"].toString(), "unread");
    EXPECT_EQ(m["from"].toString(), "+4712345678");
    // The zone is a count of quarter hours: 4 makes +01:00.
    EXPECT_EQ(m["time"].toString(), "2024-03-09T12:36:21+01:00");
    EXPECT_EQ(m["text"].toString().toStdString(), "Grüße [part 2 of 3 missing]👋");
    // This is the count the parts declare, not the two that arrived.
    EXPECT_EQ(m["parts"].toInt(), 3);
    EXPECT_EQ(Ints(m["missing"]), (std::vector<int>{2}));
    EXPECT_TRUE(m["copies"].toArray().isEmpty());
}

TEST(MessageJson, TextModeStampInIso8601AndOneThatDoesNotRead) {
    const QJsonObject m = Written(
        MessageJson(ShownOfTextMode(3, false, "Telvara", "07/04/30,14:06:00-20", "K\xC3\xB6ln")));
    EXPECT_EQ(m["index"].toInt(), 3);
    EXPECT_EQ(m["status"].toString(), "read");
    // The two-digit year 07 reads as 2007, and -20 quarter hours make -05:00.
    EXPECT_EQ(m["time"].toString(), "2007-04-30T14:06:00-05:00");
    EXPECT_EQ(m["text"].toString(), QString::fromUtf8("K\xC3\xB6ln"));
    EXPECT_EQ(m["parts"].toInt(), 1);
    const QJsonObject odd =
        Written(MessageJson(ShownOfTextMode(4, true, "5551230001", "yesterday", "x")));
    // On a const object a missing key reads as undefined, not null, so this also proves that the
    // key is written.
    EXPECT_TRUE(odd["time"].isNull());
}

// A stamp out of range is no time: null, with the stamp as read beside it; a line marks it.
TEST(MessageJson, AStampOutOfRangeIsNullAndKeptRaw) {
    auto part = Part(3, "Hi", 1, 1);
    // Without concatenation data the part is a whole message by itself.
    part.message.userData.concatenation.reset();
    part.message.serviceCentreTime = {1999, 99, 99, 99, 99, 99, -17, false};
    const std::vector<sms::StoredDeliver> odd{part};
    const ShownMessage shown = ShownOfJoined(sms::JoinMessages(odd).at(0), true);
    const QJsonObject m = Written(MessageJson(shown));
    EXPECT_TRUE(m["time"].isNull());
    // The raw stamp keeps the modem's form: 1999 shows as 99, and the zone stays in quarter hours,
    // -17.
    EXPECT_EQ(m["time_raw"].toString(), "99/99/99,99:99:99-17");
    EXPECT_EQ(shown.stamp, "99/99/99,99:99:99-17 (not a valid time)");
    const std::vector<sms::StoredDeliver> usual{Part(4, "Hi", 1, 1)};
    const QJsonObject fine =
        Written(MessageJson(ShownOfJoined(sms::JoinMessages(usual).at(0), true)));
    // With a valid time the key is left out altogether, not written as null.
    EXPECT_FALSE(fine.contains("time_raw"));
}

class HostileText : public ::testing::TestWithParam<std::string> {};

// Whatever a sender typed stays in its field, on the one line, and reads back unchanged.
TEST_P(HostileText, StaysInItsFieldOnOneLine) {
    // The same value goes in as sender and as text, so both fields meet each hostile string.
    const QJsonObject m =
        Written(MessageJson(ShownOfTextMode(1, true, GetParam(), "", GetParam())));
    EXPECT_EQ(m["text"].toString().toStdString(), GetParam());
    EXPECT_EQ(m["from"].toString().toStdString(), GetParam());
    EXPECT_EQ(m["index"].toInt(), 1);
}

// The first value would close the text early and bring in an index of 99 if its quotes were not
// escaped, which is why the test also checks that the index is still 1. The second holds a literal
// backslash and u0041, which must not come back as the letter A.
INSTANTIATE_TEST_SUITE_P(Table, HostileText,
                         ::testing::Values("\"}, {\"index\": 99", "back\\slash \\u0041",
                                           "two\nlines\r\nand\ta tab", "\x01\x1B[2J\x7F",
                                           "\xE2\x80\xA8 line separator",
                                           "日本語 🙂 Ελληνικά", ""));

// A terminal's controls and a text turned around reach the line as escapes, exact when read.
TEST(MessageJson, ControlsAndOverridesAreEscaped) {
    // The literal is split after \x9B and \xAE because a hex escape takes every hex digit that
    // follows, and would swallow the 2 of "2J" or the f of "fdp".
    const std::string text = "CSI \xC2\x9B" "2J, DEL \x7F, RLO \xE2\x80\xAE" "fdp.exe, LRI \xE2\x81\xA6, é";
    const std::string line = JsonLine(MessageJson(ShownOfTextMode(1, true, "5551230001", "", text)));
    // The é stays as its two UTF-8 bytes: being outside ASCII is not enough to be escaped.
    EXPECT_NE(line.find("CSI \\u009b2J, DEL \\u007f, RLO \\u202efdp.exe, LRI \\u2066, \xC3\xA9"),
              std::string::npos)
        << line;
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    EXPECT_EQ(read["text"].toString().toStdString(), text);
}

// A leading U+FEFF is the sender's, as plain output and the program's input keep it. (Qt's
// JSON reader would drop it, so the line's bytes are what is checked.)
TEST(MessageJson, ALeadingByteOrderMarkStays) {
    const std::string line =
        JsonLine(MessageJson(ShownOfTextMode(1, true, "5551230001", "", "\xEF\xBB\xBFHi")));
    // The mark's three bytes must stand unescaped right after the opening quote.
    EXPECT_NE(line.find("\"text\":\"\xEF\xBB\xBFHi\""), std::string::npos) << line;
}

TEST(ReportJson, DeliveredFailedAndMatched) {
    sms::StatusReport report;
    report.messageReference = 17;
    report.recipient = {"+4712345678", sms::kInternationalType};
    report.serviceCentreTime = {2024, 3, 9, 12, 0, 0, 4, true};
    report.dischargeTime = {2024, 3, 9, 12, 0, 5, 4, true};
    const QJsonObject delivered = Written(ReportJson(ShownOfReport(report, std::nullopt)));
    EXPECT_EQ(delivered["type"].toString(), "report");
    // A report passed without a storage index still has the key, as null.
    EXPECT_TRUE(delivered["index"].isNull());
    EXPECT_EQ(delivered["reference"].toInt(), 17);
    EXPECT_EQ(delivered["recipient"].toString(), "+4712345678");
    EXPECT_EQ(delivered["status"].toString(), "delivered");
    EXPECT_EQ(delivered["reason"].toString(), "received by the recipient");
    EXPECT_EQ(delivered["discharge_time"].toString(), "2024-03-09T12:00:05+01:00");
    EXPECT_EQ(delivered["submit_time"].toString(), "2024-03-09T12:00:00+01:00");
    EXPECT_FALSE(delivered.contains("sent_time"));

    // The same report is used again with another status, so its times and recipient carry over.
    report.status = 0x41;
    const QJsonObject failed = Written(
        ReportJson(ShownOfReport(report, 2, SentPart{17, "+4712345678", 1710000000, 2, 3})));
    EXPECT_EQ(failed["status"].toString(), "failed");
    EXPECT_EQ(failed["reason"].toString(), "incompatible destination");
    EXPECT_EQ(failed["tp_status"].toInt(), 0x41);
    EXPECT_EQ(failed["index"].toInt(), 2);
    // 1710000000 seconds after the start of 1970 is 16:00:00 UTC. This time is written with a zero
    // offset, while the service centre's times keep their own.
    EXPECT_EQ(failed["sent_time"].toString().toStdString(), "2024-03-09T16:00:00+00:00");
    EXPECT_EQ(failed["part"].toInt(), 2);
    EXPECT_EQ(failed["parts"].toInt(), 3);

    report.status = 0x22;
    EXPECT_EQ(Written(ReportJson(ShownOfReport(report, 2)))["status"].toString(), "pending");
}

TEST(SendJson, AReferenceForEachPartNullWhereNoneCame) {
    // Three parts but two references: the array holds what was given and is not padded to the part
    // count.
    const QJsonObject sent = Written(SendJson({"+4712345678", 3, {17, std::nullopt}, true, false}));
    EXPECT_EQ(sent["type"].toString(), "sent");
    EXPECT_EQ(sent["to"].toString(), "+4712345678");
    EXPECT_EQ(sent["parts"].toInt(), 3);
    const QJsonArray references = sent["reference"].toArray();
    ASSERT_EQ(references.size(), 2);
    EXPECT_EQ(references[0].toInt(), 17);
    // The null holds its place, so a reference's position still tells which part it belongs to.
    EXPECT_TRUE(references[1].isNull());
    EXPECT_TRUE(sent["report"].toBool());
    EXPECT_FALSE(sent["sent"].toBool());
}

TEST(SimpleItemsJson, ValuesNotKnownAreNull) {
    const QJsonObject info = Written(ItemsJson({{"model", "TW-100"}, {"number", std::nullopt}}));
    EXPECT_EQ(info["model"].toString(), "TW-100");
    EXPECT_TRUE(info["number"].isNull());
    EXPECT_EQ(info.size(), 2);

    // The dBm value is -113 plus twice the signal: 21 gives -113 + 42 = -71. The ends of the
    // scale, 0 and 31, give -113 and -51, while 99 has no dBm value and gives null.
    EXPECT_EQ(Written(SignalJson(21))["dbm"].toInt(), -71);
    EXPECT_EQ(Written(SignalJson(0))["dbm"].toInt(), -113);
    EXPECT_EQ(Written(SignalJson(31))["dbm"].toInt(), -51);
    EXPECT_EQ(Written(SignalJson(99))["signal"].toInt(), 99);
    EXPECT_TRUE(Written(SignalJson(99))["dbm"].isNull());

    const QJsonObject usb = Written(PortJson(
        {"/dev/ttyUSB0", "USB-Serial Controller", "Prolific", 0x067B, 0x2303, "A1\tB2"}, 4));
    // Ids are strings of four lower-case hex digits, so the leading zero of 0x067B survives.
    EXPECT_EQ(usb["vendor_id"].toString(), "067b");
    EXPECT_EQ(usb["serial_number"].toString(), "A1\tB2");
    EXPECT_EQ(usb["com"].toString(), "COM4");
    // Empty strings and absent optionals both come out as null, with the keys kept.
    const QJsonObject bare =
        Written(PortJson({"/dev/ttyS0", "", "", std::nullopt, std::nullopt, ""}, std::nullopt));
    EXPECT_EQ(bare["device"].toString(), "/dev/ttyS0");
    for (const char* key :
         {"description", "manufacturer", "vendor_id", "product_id", "serial_number", "com"})
        EXPECT_TRUE(bare[key].isNull()) << key;

    const QJsonObject sim = Written(StorageJson({"SM", 3, 30}, {"read", "receive"}));
    EXPECT_FALSE(sim["full"].toBool());
    EXPECT_EQ(sim["roles"].toArray().size(), 2);
    EXPECT_EQ(sim["roles"].toArray()[1].toString(), "receive");
    // A storage is full when its used count reaches its total, here 30 of 30; 3 of 30 above is
    // not.
    EXPECT_TRUE(Written(StorageJson({"SM", 30, 30}, {}))["full"].toBool());
    EXPECT_EQ(Written(StorageJson({"SR", 0, 0}, {}))["storage"].toString(), "SR");
}

// A warning that quotes a modem's line or a message shows its controls and overrides as
// escapes: what a stranger sent cannot drive the terminal that reads telvara's errors.
TEST(Warnings, QuoteModemLinesAndMessagesAsEscapes) {
    std::ostringstream out, err;
    CliOutput output{out, err};
    output.Warning("unexpected line from the modem: \x1B]0;owned\x07 \u202Eevil\r");
    EXPECT_EQ(err.str(), "telvara: unexpected line from the modem: \\e]0;owned\\x07 \\u202eevil\\r\n");
    EXPECT_EQ(output.Error("cannot keep \"\x1B[2J\""), kExitModem);
    // The stream still holds the earlier warning, so only its end is compared.
    EXPECT_TRUE(err.str().ends_with("telvara: cannot keep \"\\e[2J\"\n")) << err.str();
    // Diagnostics must stay off standard output, where they would mix with the lines a program
    // reads.
    EXPECT_EQ(out.str(), "");
}

}  // namespace
