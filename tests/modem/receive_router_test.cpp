#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receive_router.h"

namespace {

using Lines = std::vector<std::string>;

Lines Drain(Queue& queue) {
    Lines lines;
    while (!queue.IsEmpty()) lines.push_back(queue.Remove());
    return lines;
}

struct RouterCase {
    const char* name;
    Lines pieces;  // one receive event each
    Lines responses;
    Lines indications;
    Lines listing;
    std::string leftInBuffer;
};

class ReceiveRouterTable : public ::testing::TestWithParam<RouterCase> {};

TEST_P(ReceiveRouterTable, SortsLinesIntoTheirQueues) {
    const auto& c = GetParam();
    Queue responses(50), indications(50), listing(50);
    ReceiveRouter router(responses, indications, listing);
    for (const auto& piece : c.pieces) router.Route(piece);
    EXPECT_EQ(Drain(responses), c.responses);
    EXPECT_EQ(Drain(indications), c.indications);
    EXPECT_EQ(Drain(listing), c.listing);
    EXPECT_EQ(router.ReceiveBuffer(), c.leftInBuffer);
}

const RouterCase kRouterCases[] = {
    {"OkInOnePiece", {"\r\nOK\r\n"}, {"OK\r\n"}, {}, {}, ""},
    {"InformationLineSplitOverThreeEvents",
     {"\r\nManufac", "turer\r", "\n\r\nOK\r\n"},
     {"Manufacturer\r\n", "OK\r\n"},
     {},
     {},
     ""},
    {"RingAndNoCarrierAreDropped", {"\r\nRING\r\n\r\nNO CARRIER\r\n"}, {}, {}, {}, ""},
    {"IndicationGoesApartUnchanged",
     {"\r\n+CMTI: \"SM\",3\r\n\r\nOK\r\n"},
     {"OK\r\n"},
     {"+CMTI: \"SM\",3\r\n"},
     {},
     ""},
    {"PromptAfterCrLf", {"\r\n> "}, {"> "}, {}, {}, ""},
    {"PromptSplitOverTwoEvents", {"\r\n>", " "}, {"> "}, {}, {}, ""},
    {"PromptInsideALineIsText", {"a > b\r\n"}, {"a > b\r\n"}, {}, {}, ""},
    {"LineBeginningWithPromptLosesIt", {"> hello\r\n"}, {"> ", "hello\r\n"}, {}, {}, ""},
    {"ListedBodyBeginningWithPromptIsKept",
     {"+CMGL: 1,\"REC READ\",\"1\",,\"t\"\r\n> quoted\r\n"},
     {},
     {},
     {"+CMGL: 1,\"REC READ\",\"1\",,\"t\"\r\n", "> quoted\r\n"},
     ""},
    {"ReadBodyBeginningWithPromptIsKept",
     {"+CMGR: \"REC READ\",\"1\",,\"t\"\r\n", "> ", "quoted\r\n"},
     {"+CMGR: \"REC READ\",\"1\",,\"t\"\r\n", "> quoted\r\n"},
     {},
     {},
     ""},
    {"ListingWithEmptyBody",
     {"\r\n+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\r\nHi\r\n+CMGL: 2,\"REC READ\",\"+2\",,\"t\"\r\n"
      "\r\n\r\nOK\r\n"},
     {"OK\r\n"},
     {},
     {"+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\r\n", "Hi\r\n",
      "+CMGL: 2,\"REC READ\",\"+2\",,\"t\"\r\n", "\r\n"},
     ""},
    {"RingInsideListingKeepsTheBodyExpected",
     {"+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\r\n", "RING\r\n", "+CMTI: \"SM\",4\r\n", "Body\r\n"},
     {},
     {"+CMTI: \"SM\",4\r\n"},
     {"+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\r\n", "Body\r\n"},
     ""},
    {"SecondLineOfAListedBodyIsAResponse",
     {"+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\r\nline one\r\nline two\r\n"},
     {"line two\r\n"},
     {},
     {"+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\r\n", "line one\r\n"},
     ""},
    {"HeaderAsBodyIsTakenAsHeader",
     {"+CMGL: 1,\"a\"\r\n+CMGL: 2,\"b\"\r\nx\r\n"},
     {},
     {},
     {"+CMGL: 1,\"a\"\r\n", "+CMGL: 2,\"b\"\r\n", "x\r\n"},
     ""},
    {"IncompleteLineWaits", {"\r\nPart"}, {}, {}, {}, "Part"},
    {"IncompleteLineIsCompletedLater", {"Pa", "rt\r", "\n"}, {"Part\r\n"}, {}, {}, ""},
    {"LoneCrAndLfAreText", {"a\rb\nc\r\n"}, {"a\rb\nc\r\n"}, {}, {}, ""},
    {"EchoOn", {"AT\r\r\nOK\r\n"}, {"AT\r\r\n", "OK\r\n"}, {}, {}, ""},
    {"EmptyArrivalChangesNothing", {"ab", ""}, {}, {}, {}, "ab"},
    {"CaseMatters", {"ring\r\n+cmti: x\r\n"}, {"ring\r\n", "+cmti: x\r\n"}, {}, {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Routes, ReceiveRouterTable, ::testing::ValuesIn(kRouterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiveRouter, LineByteByByteEqualsLineWhole) {
    const std::string answer =
        "\r\n+CMGL: 1,\"REC UNREAD\",\"+1\",,\"t\"\r\nHi\r\n\r\n> \r\n+CMTI: "
        "\"SM\",1\r\n\r\nOK\r\n";
    Queue wholeR(50), wholeI(50), wholeL(50), byteR(50), byteI(50), byteL(50);
    ReceiveRouter whole(wholeR, wholeI, wholeL), bytes(byteR, byteI, byteL);
    whole.Route(answer);
    for (const char c : answer) bytes.Route(std::string(1, c));
    EXPECT_EQ(Drain(byteR), Drain(wholeR));
    EXPECT_EQ(Drain(byteI), Drain(wholeI));
    EXPECT_EQ(Drain(byteL), Drain(wholeL));
}

TEST(ReceiveRouter, BlankLineAfterReadHeaderMarksAnEmptyBody) {
    Queue responses(50), indications(50), listing(50);
    ReceiveRouter router(responses, indications, listing);
    router.Route("\r\nOK\r\n\r\n");
    EXPECT_FALSE(router.EmptyReadBody());
    router.Route("\r\n+CMGR: \"REC READ\",\"+1\",,\"t\"\r\n");
    EXPECT_FALSE(router.EmptyReadBody());
    router.Route("\r\n\r\nOK\r\n");
    EXPECT_TRUE(router.EmptyReadBody());
    router.ForgetEmptyReadBody();
    router.Route("+CMGR: \"REC READ\",\"+1\",,\"t\"\r\nOK\r\n\r\nOK\r\n");
    EXPECT_FALSE(router.EmptyReadBody());
}

TEST(ReceiveRouter, FullQueueLosesLinesSilently) {
    Queue responses(50), indications(50), listing(50);
    ReceiveRouter router(responses, indications, listing);
    std::string many;
    for (int i = 0; i < 60; ++i) many += "line" + std::to_string(i) + "\r\n";
    router.Route(many);
    EXPECT_EQ(responses.Count(), 49);
    EXPECT_EQ(responses.Remove(), "line0\r\n");
}

}  // namespace
