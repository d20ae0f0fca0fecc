// Cutting the answers of PDU mode: listing and read headers, the PDU line, the send report.
#include <gtest/gtest.h>

#include "pdu_answer_cutting.h"

namespace {

// Checks the functions that cut single lines of PDU mode answers: the header of a listed entry,
// the header of a read message, the PDU line itself and the report of a send. Each takes one whole
// line with its CR LF and gives an empty optional when the line does not fit. The listing headers
// run from a table of rows, the others as direct calls.
struct HeaderCase {
    const char* name;
    const char* line;
    std::optional<int> index;  // none: refused
    // Compared only when an index is expected; refused rows carry a 0 that is not looked at.
    int status;
};

class PduListHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PduListHeaders, AreCut) {
    const auto header = CutPduListHeader(GetParam().line);
    // Both sides must agree on whether there is a header, so past this point a header also means
    // that the row has an index to dereference.
    ASSERT_EQ(header.has_value(), GetParam().index.has_value()) << GetParam().line;
    if (header) {
        EXPECT_EQ(header->index, *GetParam().index);
        EXPECT_EQ(header->status, GetParam().status);
    }
}

// The name field may be empty but its comma must be there: "6,1,,24" has four fields, "6,1,24"
// only three and is refused. A comma inside quotes does not split, so "Doe, J" stays one field.
INSTANTIATE_TEST_SUITE_P(
    Table, PduListHeaders,
    ::testing::Values(HeaderCase{"Plain", "+CMGL: 3,1,,24\r\n", 3, 1},
                      HeaderCase{"NoBlankAfterColon", "+CMGL:12,0,,160\r\n", 12, 0},
                      HeaderCase{"BlanksAfterCommas", "+CMGL: 4, 3, , 23\r\n", 4, 3},
                      HeaderCase{"AlphaWithComma", "+CMGL: 5,0,\"Doe, J\",30\r\n", 5, 0},
                      HeaderCase{"NoAlphaField", "+CMGL: 6,1,24\r\n", std::nullopt, 0},
                      HeaderCase{"StatusBeyond3", "+CMGL: 6,4,,24\r\n", std::nullopt, 0},
                      HeaderCase{"TextModeHeader",
                                 "+CMGL: 1,\"REC UNREAD\",\"+4712\",,\"24/03/09,12:00:00+04\"\r\n",
                                 std::nullopt, 0},
                      HeaderCase{"LengthNotANumber", "+CMGL: 6,1,,x\r\n", std::nullopt, 0},
                      HeaderCase{"NoLineEnd", "+CMGL: 3,1,,24", std::nullopt, 0},
                      HeaderCase{"OtherPrefix", "+CMGR: 3,1,,24\r\n", std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PduReadHeader, StatusFirstLengthLast) {
    EXPECT_EQ(CutPduReadHeader("+CMGR: 1,,24\r\n")->status, 1);
    EXPECT_EQ(CutPduReadHeader("+CMGR:0,\"Mum\",152\r\n")->status, 0);
    // One field alone is refused, as the length is missing.
    EXPECT_FALSE(CutPduReadHeader("+CMGR: 1\r\n"));
    EXPECT_FALSE(CutPduReadHeader("+CMGR: \"REC READ\",\"+4712\",,\"24/03/09,12:00:00+04\"\r\n"));
}

TEST(PduLine, HexDigitsOnly) {
    EXPECT_EQ(
        PduOfLine(
            "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07\r\n"),
        "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07");
    // The digits come back in the case they were sent in, without the line end.
    EXPECT_EQ(PduOfLine("00ab\r\n"), "00ab");
    EXPECT_FALSE(PduOfLine("Hello\r\n"));
    EXPECT_FALSE(PduOfLine("\r\n"));
    // Hex digits without CR LF are refused: the line may not have arrived in full.
    EXPECT_FALSE(PduOfLine("0011"));
}

TEST(SendReport, MessageReference) {
    EXPECT_EQ(MessageReferenceOf("+CMGS: 17\r\n"), 17);
    // 255 is the highest reference, since it is a single octet; 256 is refused rather than wrapped
    // to 0.
    EXPECT_EQ(MessageReferenceOf("+CMGS:255\r\n"), 255);
    // What follows the comma, here a timestamp, is passed over.
    EXPECT_EQ(MessageReferenceOf("+CMGS: 3,\"24/03/09,12:00:00+04\"\r\n"), 3);
    EXPECT_FALSE(MessageReferenceOf("+CMGS: 256\r\n"));
    EXPECT_FALSE(MessageReferenceOf("+CMGS: \r\n"));
}

}  // namespace
