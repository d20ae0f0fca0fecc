/*
 * Feeds single modem answer lines, written as literals, to the functions that cut values out of
 * them, with no driver or port involved. Plain tests check a function on a few lines; the
 * parameterised ones run one check over a table of rows, whose expectations also tell whether a
 * line must be refused. A refusal is an empty optional, so the header tests assert that something
 * was cut before they read its fields. Together the rows fix where cutting is lenient, as with
 * blanks after colons and commas, and where it is strict, as with tags, quotes and number range.
 */
#include <gtest/gtest.h>

#include "answer_cutting.h"

namespace {

TEST(RuleT, DropsCrLfAndOuterBlanksOnly) {
    EXPECT_EQ(TrimmedLine("  ACME  Wireless \r\n"), "ACME  Wireless");
    // A tab is not one of the blanks that are cut, so it stays at the front.
    EXPECT_EQ(TrimmedLine("\tx\r\n"), "\tx");
    EXPECT_EQ(TrimmedLine("\r\n"), "");
}

// A line too short to hold a clock comes back merely trimmed instead of being refused, so the
// result alone does not prove that a clock was there.
TEST(RuleC, ClockWithoutPrefixAndQuotes) {
    EXPECT_EQ(ClockValue("+CCLK: \"07/04/30,12:34:56+00\"\r\n"), "07/04/30,12:34:56+00");
    EXPECT_EQ(ClockValue("+CCLK: \"\"\r\n"), "+CCLK: \"\"");  // nine characters: unchanged
    EXPECT_EQ(ClockValue("short\r\n"), "short");
    EXPECT_EQ(ClockValue("+CCLK:\"07/04/30,12:34:56+00\"\r\n"), "07/04/30,12:34:56+00");
}

// An empty strength means that the line must be refused; 99 counts as a value and is passed on
// like any other.
struct SignalCase {
    const char* name;
    const char* response;
    std::optional<std::int16_t> strength;
};

class RuleS : public ::testing::TestWithParam<SignalCase> {};

TEST_P(RuleS, CutsTheStrength) {
    EXPECT_EQ(SignalStrength(GetParam().response), GetParam().strength);
}

// The comma after the strength is required: "+CSQ: 15" is refused although 15 could be read. 99999
// is refused because the 16-bit result ends at 32767.
const SignalCase kSignalCases[] = {
    {"Fifteen", "+CSQ: 15,99\r\n", 15},
    {"Unknown", "+CSQ: 99,99\r\n", 99},
    {"BlanksAround", "+CSQ:  7 ,0\r\n", 7},
    {"NotCsq", "+CREG: 1,1\r\n", std::nullopt},
    {"NoComma", "+CSQ: 15\r\n", std::nullopt},
    {"NotANumber", "+CSQ: xx,99\r\n", std::nullopt},
    {"TooLarge", "+CSQ: 99999,99\r\n", std::nullopt},
    {"PrefixOnly", "+CSQ:", std::nullopt},
    {"NoBlankAfterTheColon", "+CSQ:99,99\r\n", 99},
    {"NoBlankFifteen", "+CSQ:15,99\r\n", 15},
    {"BlankAfterTheComma", "+CSQ: 12, 99\r\n", 12},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, or googletest rejects it.
INSTANTIATE_TEST_SUITE_P(Answers, RuleS, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const char* line;
    std::optional<std::string> number;
};

class RuleN : public ::testing::TestWithParam<NumberCase> {};

TEST_P(RuleN, CutsTheFirstNumber) {
    EXPECT_EQ(SubscriberNumber(GetParam().line), GetParam().number);
}

// The number must stand between a quoted name, which may be empty, and a type field. With either
// of them left out the line is refused, although the number itself is there.
const NumberCase kNumberCases[] = {
    {"NamedNumber", "+CNUM: \"Me\",\"+15551234567\",145\r\n", "+15551234567"},
    {"EmptyName", "+CNUM: \"\",\"5551234567\",129\r\n", "5551234567"},
    {"NameLeftOut", "+CNUM: ,\"5551234567\",129\r\n", std::nullopt},
    {"NoTypeField", "+CNUM: \"Me\",\"5551234567\"\r\n", std::nullopt},
    {"Garbage", "x\r\n", std::nullopt},
    {"Empty", "\r\n", std::nullopt},
    {"NoBlankAfterTheColon", "+CNUM:\"\",\"5551234567\",129\r\n", "5551234567"},
    {"BlanksAfterTheCommas", "+CNUM: \"Me\", \"+15551234567\", 145\r\n", "+15551234567"},
};

INSTANTIATE_TEST_SUITE_P(Answers, RuleN, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The time stamp holds a comma of its own, so it cannot end at the next comma: what follows the
// empty name field, up to the line end, belongs to it.
TEST(ListHeader, WorkedExample) {
    const auto header =
        CutListHeader("+CMGL: 3,\"REC UNREAD\",\"+15551234567\",,\"07/04/30,14:05:09-20\"\r\n");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->index, 3);
    EXPECT_TRUE(header->fields.unread);
    EXPECT_EQ(header->fields.number, "+15551234567");
    EXPECT_EQ(header->fields.timestamp, "07/04/30,14:05:09-20");
}

// The status brings its own quotes, so that the last row can leave them out.
struct StatusCase {
    const char* status;
    bool unread;
};

class Status : public ::testing::TestWithParam<StatusCase> {};

// Whatever is not exactly "REC READ" in quotes counts as unread: stored messages, small letters
// and the bare words alike.
TEST_P(Status, OnlyRecReadInQuotesIsRead) {
    const std::string header = std::string("+CMGR: ") + GetParam().status + ",\"1\",,\"t\"\r\n";
    const auto fields = CutReadHeader(header);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->unread, GetParam().unread);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, Status,
    ::testing::Values(StatusCase{"\"REC READ\"", false}, StatusCase{"\"REC UNREAD\"", true},
                      StatusCase{"\"STO SENT\"", true}, StatusCase{"\"STO UNSENT\"", true},
                      StatusCase{"\"rec read\"", true}, StatusCase{"REC READ", true}));

struct HeaderCase {
    const char* name;
    const char* header;
    bool cut;
    const char* number;
    const char* timestamp;
};

class ReadHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReadHeader, CutsOrRefuses) {
    const auto& c = GetParam();
    const auto fields = CutReadHeader(c.header);
    // This must stop the test on a mismatch, since reading fields through an empty optional is
    // undefined.
    ASSERT_EQ(fields.has_value(), c.cut);
    if (!c.cut)
        return;
    EXPECT_EQ(fields->number, c.number);
    EXPECT_EQ(fields->timestamp, c.timestamp);
}

// A lone quote is refused as a number or time stamp, while a time stamp field with nothing in it
// gives an empty text. The header must end in CR LF, and commas after the first CR LF do not
// count, so a message body cannot make up for missing fields.
const HeaderCase kHeaderCases[] = {
    {"EmptyAlpha", "+CMGR: \"REC READ\",\"+1555\",,\"07/04/30,14:05:09-20\"\r\n", true, "+1555",
     "07/04/30,14:05:09-20"},
    {"QuotedEmptyAlpha", "+CMGR: \"REC READ\",\"+1555\",\"\",\"t\"\r\n", true, "+1555", "t"},
    {"NamedAlpha", "+CMGR: \"REC READ\",\"+1555\",\"Bob\",\"t\"\r\n", true, "+1555", "t"},
    // Quotes do not group: a comma in the name moves the time stamp into it.
    {"AlphaWithComma", "+CMGR: \"REC READ\",\"+1555\",\"Doe, J\",\"t\"\r\n", true, "+1555",
     "J\",\"t"},
    {"AlphanumericSender", "+CMGR: \"REC READ\",\"Bank\",,\"t\"\r\n", true, "Bank", "t"},
    {"EmptyTimestampField", "+CMGR: \"STO UNSENT\",\"+1555\",,\r\n", true, "+1555", ""},
    {"OneCharacterNumber", "+CMGR: \"REC READ\",\",,\"t\"\r\n", false, "", ""},
    {"OneCharacterTimestamp", "+CMGR: \"REC READ\",\"1\",,\"\r\n", false, "", ""},
    {"CommaMissing", "+CMGR: \"REC READ\",\"+1555\"\r\n", false, "", ""},
    {"NoCrLf", "+CMGR: \"REC READ\",\"+1555\",,\"t\"", false, "", ""},
    {"NotAReadHeader", "OK\r\n", false, "", ""},
    {"TagOnly", "+CMGR:", false, "", ""},
    {"BodyCommasDoNotCount", "+CMGR: \"REC READ\"\r\na,b,c\r\n", false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Headers, ReadHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpacingCase {
    const char* name;
    const char* header;  // a listing header; the read header is the same without its index
    std::int16_t index;
    bool unread;
};

class HeaderSpacing : public ::testing::TestWithParam<SpacingCase> {};

// Blanks after the colon and after the commas, or none: the same values.
TEST_P(HeaderSpacing, KeepsTheValues) {
    const auto& c = GetParam();
    const auto listed = CutListHeader(c.header);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->index, c.index);
    const std::string header(c.header);
    // Cuts through the first comma, which drops the tag and the index: "+CMGL: 12, \"REC
    // UNREAD\",..." becomes "+CMGR: \"REC UNREAD\",...". A blank after that comma thus turns into
    // the blank after the colon, and a row without one tests the read header without it.
    const std::string read = "+CMGR:" + header.substr(header.find(',') + 1);
    const auto fields = CutReadHeader(read);
    ASSERT_TRUE(fields) << read;
    for (const auto& f : {listed->fields, *fields}) {
        EXPECT_EQ(f.unread, c.unread);
        EXPECT_EQ(f.number, "+18001235555");
        EXPECT_EQ(f.timestamp, "07/04/30,14:05:09-20");
    }
}

const SpacingCase kSpacingCases[] = {
    {"AsTheStandardWritesIt",
     "+CMGL: 12,\"REC READ\",\"+18001235555\",,\"07/04/30,14:05:09-20\"\r\n", 12, false},
    {"NoBlankAfterTheColon", "+CMGL:12,\"REC READ\",\"+18001235555\",,\"07/04/30,14:05:09-20\"\r\n",
     12, false},
    {"BlanksAfterTheCommas",
     "+CMGL: 12, \"REC UNREAD\", \"+18001235555\", \"\", \"07/04/30,14:05:09-20\"\r\n", 12, true},
    {"NeitherBlank", "+CMGL:7,\"REC READ\",\"+18001235555\",\"\",\"07/04/30,14:05:09-20\"\r\n", 7,
     false},
};

INSTANTIATE_TEST_SUITE_P(Headers, HeaderSpacing, ::testing::ValuesIn(kSpacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The index must be a number that fits 16 bits, which 70000 does not, and the tag must open the
// line, so one leading blank is enough for a refusal. Blanks around the index itself are harmless.
TEST(ListHeaderMalformed, IsRefused) {
    EXPECT_FALSE(CutListHeader("+CMGL: x,\"REC READ\",\"1\",,\"t\"\r\n"));
    EXPECT_FALSE(CutListHeader("+CMGL: 70000,\"REC READ\",\"1\",,\"t\"\r\n"));
    EXPECT_FALSE(CutListHeader("+CMGL: 1\r\n"));
    EXPECT_FALSE(CutListHeader("+CMGR: 1,\"REC READ\",\"1\",,\"t\"\r\n"));
    EXPECT_FALSE(CutListHeader(" +CMGL: 1,\"REC READ\",\"1\",,\"t\"\r\n"));
    EXPECT_TRUE(CutListHeader("+CMGL:  12 ,\"REC READ\",\"1\",,\"t\"\r\n"));
}

// The index needs a comma before it and CR LF after it; without the line end 17 might be the first
// part of a longer number.
TEST(Indication, IndexAfterTheMemoryName) {
    EXPECT_EQ(IndicationIndex("+CMTI: \"SM\",17\r\n"), 17);
    EXPECT_EQ(IndicationIndex("+CMTI: \"SM\", 17\r\n"), 17);
    EXPECT_EQ(IndicationIndex("+CMTI: \"SM\",17 \r\n"), 17);
    EXPECT_EQ(IndicationIndex("+CMTI: \"SM\"\r\n"), std::nullopt);
    EXPECT_EQ(IndicationIndex("+CMTI: \"SM\",\r\n"), std::nullopt);
    EXPECT_EQ(IndicationIndex("+CMTI: \"SM\",x\r\n"), std::nullopt);
    EXPECT_EQ(IndicationIndex("+CMTI: \"SM\",17"), std::nullopt);
    EXPECT_EQ(IndicationIndex("+CMTI: \",\r\n"), std::nullopt);
}

// The whole text has to be one number once the outer blanks are gone, so "4 2" is refused rather
// than read as 4. 32767 is the largest value that fits.
TEST(Int16, BlanksSignAndRange) {
    EXPECT_EQ(ParseInt16(" 42 "), 42);
    EXPECT_EQ(ParseInt16("-3"), -3);
    EXPECT_EQ(ParseInt16("32767"), 32767);
    EXPECT_EQ(ParseInt16("32768"), std::nullopt);
    EXPECT_EQ(ParseInt16(""), std::nullopt);
    EXPECT_EQ(ParseInt16("4 2"), std::nullopt);
}

}  // namespace
