// What telvara prints of messages read in PDU mode: joined parts, reports, undecodable entries.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_pdu_reading.h"
#include "stored_pdu_samples.h"

namespace {

using namespace stored_pdu_samples;

// Feeds stored PDU entries to PrintStoredPdus and compares what lands on the two output streams,
// character by character for standard output. Print gathers the result and both streams into one
// value, so a test can check the listing, the errors and the success flag of a single run. The
// PDUs come from constants built once at start-up, in the order they are defined here: kLong has
// to stand before kParts, which is cut from it. The tables then place those parts at chosen
// indexes to show how they are joined again.
struct Printed {
    bool ok = false;
    std::string out;
    std::string err;
};

Printed Print(const std::vector<StoredPduEntry>& entries) {
    std::ostringstream out, err;
    CliOutput output{out, err};
    const bool ok = PrintStoredPdus(entries, output);
    return {ok, out.str(), err.str()};
}

// 400 characters of Polish and emoji: UCS2, in parts of 67 units.
std::string LongUnicodeText() {
    // size() counts UTF-8 bytes, not characters. A round adds 32 bytes, so the loop ends after 19
    // rounds at 608 bytes, which is 399 UTF-16 units, or six parts.
    std::string text;
    while (text.size() < 600) text += "Zażółć gęślą jaźń 😀 ";
    return text;
}

const std::string kLong = LongUnicodeText();
const Samples kParts = Pdus(kLong);

TEST(PduListing, PartsOfALongMessageStoredInAnyOrderMakeOneLine) {
    // With fewer parts, the reversed order below would show little about joining.
    ASSERT_GE(kParts.size(), 3u);
    std::vector<StoredPduEntry> entries;
    // Part k at index 10 + (count - k): the last part has the lowest index.
    for (std::size_t k = 0; k < kParts.size(); ++k)
        entries.push_back({static_cast<int>(10 + kParts.size() - k), 1, kParts[k]});
    // The indexes are expected in the order of the parts, not sorted: six parts give
    // 16,15,14,13,12,11.
    std::string indexes;
    for (std::size_t k = 0; k < kParts.size(); ++k)
        indexes += (k ? "," : "") + std::to_string(10 + kParts.size() - k);
    const Printed printed = Print(entries);
    EXPECT_TRUE(printed.ok);
    EXPECT_EQ(printed.out, indexes + "\tread\t+4712345678\t" + kNoonText + "\t" + kLong + "\n");
}

struct ListingCase {
    const char* name;
    std::vector<StoredPduEntry> entries;
    std::string out;
};

class PduListingTable : public ::testing::TestWithParam<ListingCase> {};

TEST_P(PduListingTable, PrintsOneLineAMessage) {
    const Printed printed = Print(GetParam().entries);
    // A missing part or a second copy is shown in the line and does not count as a failure.
    EXPECT_TRUE(printed.ok) << printed.err;
    EXPECT_EQ(printed.out, GetParam().out);
}

// 200 septets do not fit one message of 160, so they are cut at 153: kPartA carries 153 letters
// and kPartB the other 47.
const std::string kPartA = Pdus(std::string(200, 'a'))[0];
const std::string kPartB = Pdus(std::string(200, 'a'))[1];
const std::string kOtherA = Pdus(std::string(400, 'b'))[0];  // same reference, three parts
const std::string kLine = std::string("\t+4712345678\t") + kNoonText + "\t";

// An index column has one place per part, with "-" where none is stored, and a spare copy is named
// in brackets. MissingPart has just the second part, hence "-,5" and 47 letters after the note. In
// SameReferenceOtherPartCount the part of three must not be joined to the parts of two, though the
// reference agrees.
INSTANTIATE_TEST_SUITE_P(
    Table, PduListingTable,
    ::testing::Values(
        ListingCase{"Single", {{3, 0, Pdus("Hello")[0]}}, "3\tunread" + kLine + "Hello\n"},
        ListingCase{
            "ExtensionAndLineBreak", {{3, 1, Pdus("{€}\nx")[0]}}, "3\tread" + kLine + "{€}\\nx\n"},
        ListingCase{"AlphanumericSender",
                    {{1, 1, Pdus("Hi", 0, {"Bank", sms::kAlphanumericType})[0]}},
                    std::string("1\tread\tBank\t") + kNoonText + "\tHi\n"},
        ListingCase{"OnePartUnreadMakesItUnread",
                    {{1, 1, kPartA}, {2, 0, kPartB}},
                    "1,2\tunread" + kLine + std::string(200, 'a') + "\n"},
        ListingCase{"MissingPart",
                    {{5, 1, kPartB}},
                    "-,5\tread" + kLine + "[part 1 of 2 missing]" + std::string(47, 'a') + "\n"},
        ListingCase{"PartStoredTwice",
                    {{1, 1, kPartA}, {2, 1, kPartB}, {3, 1, kPartA}},
                    "1,2 (copy: 3)\tread" + kLine + std::string(200, 'a') + "\n"},
        ListingCase{"SameReferenceOtherPartCount",
                    {{1, 1, kPartA}, {2, 1, kOtherA}, {3, 1, kPartB}},
                    "1,3\tread" + kLine + std::string(200, 'a') + "\n2,-,-\tread" + kLine +
                        std::string(153, 'b') + "[part 2 of 3 missing][part 3 of 3 missing]\n"},
        ListingCase{"StatusReports",
                    {{7, 0, Report(17, 0x00)}, {8, 0, Report(18, 0x41)}},
                    std::string("7\treport\t+4787654321\t") + kNoonText +
                        "\tdelivered: received by the recipient (reference 17)\n"
                        "8\treport\t+4787654321\t" +
                        kNoonText + "\tfailed: " + std::string(sms::MeaningOfStatus(0x41).reason) +
                        " (reference 18)\n"},
        ListingCase{"InTheOrderOfTheLowestIndex",
                    {{9, 1, Pdus("late")[0]}, {4, 1, kPartB}, {2, 1, kPartA}, {5, 0, Report(1, 0)}},
                    "2,4\tread" + kLine + std::string(200, 'a') + "\n5\treport\t+4787654321\t" +
                        kNoonText +
                        "\tdelivered: received by the recipient (reference 1)\n"
                        "9\tread" +
                        kLine + "late\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// One bad entry turns the result false but must not stop the listing, and its complaint goes to
// the error stream, so standard output holds message lines alone.
TEST(PduListing, AnEntryThatCannotBeDecodedIsToldAndTheOthersPrinted) {
    const Printed printed = Print({{1, 0, "0791"}, {2, 0, Pdus("fine")[0]}});
    EXPECT_FALSE(printed.ok);
    EXPECT_EQ(printed.out, "2\tunread" + kLine + "fine\n");
    EXPECT_NE(printed.err.find("cannot read the message at index 1"), std::string::npos)
        << printed.err;
}

}  // namespace
