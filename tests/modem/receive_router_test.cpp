/*
 * Feeds modem output to a ReceiveRouter piece by piece and checks which of its four queues each
 * line ends up in, and what stays in the receive buffer. Three tables share one parameterized
 * test: plain dialogue, status reports, and the untidy traffic of real modems. The separate tests
 * below them cover what a table row can't show well: arrival byte by byte, the bounds on lines and
 * texts, and a full queue. BeginAnswer goes before the first Route, because the prefix it sets
 * decides whether a line such as "+CREG: 0,1" is an answer or a status line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_framing.h"
#include "receive_router.h"

namespace {

using Lines = std::vector<std::string>;

// Takes the lines out in the order they were routed and leaves the queue empty, so a queue can be
// compared just once.
Lines Drain(Queue& queue) {
    Lines lines;
    while (!queue.IsEmpty()) lines.push_back(queue.Remove());
    return lines;
}

// One row: what arrives, and what each queue must then hold, in order and with line ends. Rows
// that leave out the last two members run without an answer prefix and expect no reports.
struct RouterCase {
    const char* name;
    Lines pieces;  // one receive event each
    Lines responses;
    Lines indications;
    Lines listing;
    std::string leftInBuffer;
    // With "+CREG:" here, "+CREG: 0,1" goes to the responses; once the OK has come, a further
    // "+CREG: 1" is dropped as unsolicited.
    std::string answerPrefix = {};  // of the command in flight
    Lines reports = {};
};

class ReceiveRouterTable : public ::testing::TestWithParam<RouterCase> {};

TEST_P(ReceiveRouterTable, SortsLinesIntoTheirQueues) {
    const auto& c = GetParam();
    Queue responses(50), indications(50), listing(50), reports(50);
    ReceiveRouter router(responses, indications, listing, reports);
    router.BeginAnswer(c.answerPrefix);
    for (const auto& piece : c.pieces) router.Route(piece);
    EXPECT_EQ(Drain(responses), c.responses);
    EXPECT_EQ(Drain(indications), c.indications);
    EXPECT_EQ(Drain(listing), c.listing);
    EXPECT_EQ(Drain(reports), c.reports);
    // Text that has no CR LF yet must still be here, as "Part" is after "\r\nPart"; for finished
    // lines the buffer must be empty.
    EXPECT_EQ(router.ReceiveBuffer(), c.leftInBuffer);
}

// The pieces are cut at awkward places on purpose. "turer\r" and "\n\r\nOK\r\n" split a line end
// over two events, and still "Manufacturer\r\n" comes out as one line. The prompt "> " counts at
// the start of a line without waiting for CR LF, but after a listing or read header the same two
// characters belong to the message text.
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
     {"+CMGL: 1,\"REC READ\",\"1\",,\"t\"\r\n> quoted\r\n", "\r\nOK\r\n"},
     {"OK\r\n"},
     {},
     {"+CMGL: 1,\"REC READ\",\"1\",,\"t\"\r\n", "> quoted\r\n"},
     ""},
    {"ReadBodyBeginningWithPromptIsKept",
     {"+CMGR: \"REC READ\",\"1\",,\"t\"\r\n", "> ", "quoted\r\n", "\r\nOK\r\n"},
     {"+CMGR: \"REC READ\",\"1\",,\"t\"\r\n", "> quoted\r\n", "OK\r\n"},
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
    {"IncompleteLineWaits", {"\r\nPart"}, {}, {}, {}, "Part"},
    {"IncompleteLineIsCompletedLater", {"Pa", "rt\r", "\n"}, {"Part\r\n"}, {}, {}, ""},
    {"LoneCrAndLfAreText", {"a\rb\nc\r\n"}, {"a\rb\nc\r\n"}, {}, {}, ""},
    {"EchoOn", {"AT\r\r\nOK\r\n"}, {"AT\r\r\n", "OK\r\n"}, {}, {}, ""},
    {"EmptyArrivalChangesNothing", {"ab", ""}, {}, {}, {}, "ab"},
    {"CaseMatters", {"ring\r\n+cmti: x\r\n"}, {"ring\r\n", "+cmti: x\r\n"}, {}, {}, ""},
};

// Carries its own CR LF, so a row can join it to a "+CDS: 25\r\n" header and expect the two lines
// back as a single entry of the reports queue.
const std::string kReportPdu = "0006110B911032547698F0424090210003044240902100530400\r\n";

// Status reports (TS 27.005 3.4.1): passed on whole, in PDU mode with the PDU that follows; or
// stored and announced. None of their lines answers a command.
const RouterCase kReportCases[] = {
    {"PassedOnInPduMode",
     {"\r\n+CDS: 25\r\n" + kReportPdu},
     {},
     {},
     {},
     "",
     "",
     {"+CDS: 25\r\n" + kReportPdu}},
    {"PduComesInPieces",
     {"\r\n+CDS: 25\r", "\n00061", "10B911032547698F0424090210003044240902100530400\r\n"},
     {},
     {},
     {},
     "",
     "",
     {"+CDS: 25\r\n" + kReportPdu}},
    {"PassedOnInTextMode",
     {"\r\n+CDS: 6,17,\"+4712345678\",145,\"24/03/09,13:00:30+04\",\"24/03/09,13:00:35+04\",0\r\n"},
     {},
     {},
     {},
     "",
     "",
     {"+CDS: 6,17,\"+4712345678\",145,\"24/03/09,13:00:30+04\",\"24/03/09,13:00:35+04\",0\r\n"}},
    {"StoredAndAnnounced",
     {"\r\n+CDSI: \"SR\",3\r\n"},
     {},
     {},
     {},
     "",
     "",
     {"+CDSI: \"SR\",3\r\n"}},
    {"BetweenAnAnswerAndItsFinalResult",
     {"\r\n+CSQ: 21,99\r\n\r\n+CDS: 25\r\n" + kReportPdu + "\r\nOK\r\n"},
     {"+CSQ: 21,99\r\n", "OK\r\n"},
     {},
     {},
     "",
     "+CSQ:",
     {"+CDS: 25\r\n" + kReportPdu}},
};

// The tables run under the same fixture, so each instantiation needs a prefix of its own: Reports,
// Routes and Field.
INSTANTIATE_TEST_SUITE_P(Reports, ReceiveRouterTable, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Routes, ReceiveRouterTable, ::testing::ValuesIn(kRouterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers with their CR LF, for building arrivals and expected entries alike. The line after a
// listing header is its text even when it looks like another header: kHeader1, kHeader2, kHeader2,
// "NO CARRIER" are two messages, the first with kHeader2 as its text.
const std::string kHeader1 = "+CMGL: 1,\"REC READ\",\"+1\",,\"t\"\r\n";
const std::string kHeader2 = "+CMGL: 2,\"REC READ\",\"+2\",,\"t\"\r\n";
const std::string kReadHeader = "+CMGR: \"REC READ\",\"+1\",,\"t\"\r\n";

// What modems in the field send besides the clean dialogue: codes of their own at any moment,
// and message texts that look like protocol lines or run over several lines.
const RouterCase kFieldCases[] = {
    {"UnsolicitedCodesAnswerNothing",
     {"\r\n^RSSI:15\r\n\r\n+CREG: 1, E006B, ABE0016\r\n\r\n+CTZV: +4,0\r\n\r\nDST: 0\r\n",
      "\r\nRDY\r\n\r\n+CPIN: READY\r\n\r\nSMS Ready\r\n\r\n+CIEV: 10,\"20801\",\"Orange F\"\r\n",
      "\r\n*PSUTTZ: 2020,12,16,18,3,45,\"+4\",0\r\n\r\nOK\r\n"},
     {"OK\r\n"},
     {},
     {},
     ""},
    {"BannersAreWholeLines", {"\r\nRDY Wireless\r\n"}, {"RDY Wireless\r\n"}, {}, {}, ""},
    {"CommandsOwnInformationLineIsItsAnswer",
     {"\r\n+CREG: 0,1\r\n\r\n+CIEV: 2,3\r\n\r\nOK\r\n", "\r\n+CREG: 1\r\n"},
     {"+CREG: 0,1\r\n", "OK\r\n"},
     {},
     {},
     "",
     "+CREG:"},
    {"DataOfAnUnstoredMessageGoesWithIt",
     {"\r\n+CMT: \"+1555\",,\"t\"\r\nOK, see you\r\n\r\nOK\r\n"},
     {"OK\r\n"},
     {},
     {},
     ""},
    {"ListedTextsThatLookLikeProtocolLines",
     {kHeader1 + "RING at nine\r\n" + kHeader2 + "+CMTI: \"SM\",9\r\n" + kHeader1 + kHeader2 +
      kHeader2 + "NO CARRIER\r\n\r\nOK\r\n"},
     {"OK\r\n"},
     {},
     {kHeader1, "RING at nine\r\n", kHeader2, "+CMTI: \"SM\",9\r\n", kHeader1, kHeader2, kHeader2,
      "NO CARRIER\r\n"},
     ""},
    {"ReadTextThatLooksLikeAnIndication",
     {"\r\n" + kReadHeader + "+CMTI: \"SM\",9\r\n\r\nOK\r\n"},
     {kReadHeader, "+CMTI: \"SM\",9\r\n", "OK\r\n"},
     {},
     {},
     ""},
    {"ReadTextOverSeveralLines",
     {"\r\n" + kReadHeader + "one\r\nOK\r\n\r\nthree\r\n", "\r\nOK\r\n"},
     {kReadHeader, "one\r\nOK\r\n\r\nthree\r\n", "OK\r\n"},
     {},
     {},
     ""},
    {"ListedTextOverSeveralLines",
     {kHeader1 + "one\r\ntwo\r\n" + kHeader2 + "\r\n\r\nOK\r\n"},
     {"OK\r\n"},
     {},
     {kHeader1, "one\r\ntwo\r\n", kHeader2, "\r\n"},
     ""},
    {"EmptyReadText",
     {"\r\n" + kReadHeader, "\r\n", "\r\nOK\r\n"},
     {kReadHeader, "\r\n", "OK\r\n"},
     {},
     {},
     ""},
    {"IndicationBetweenListedMessages",
     {kHeader1 + "Hi\r\n", "\r\n+CMTI: \"SM\",3\r\n", kHeader2 + "Bye\r\n\r\nOK\r\n"},
     {"OK\r\n"},
     {"+CMTI: \"SM\",3\r\n"},
     {kHeader1, "Hi\r\n", kHeader2, "Bye\r\n"},
     ""},
    {"StatusLineBetweenReadHeaderAndText",
     {"\r\n" + kReadHeader, "\r\n+CREG: 1\r\n", "RING me\r\n\r\nOK\r\n"},
     {kReadHeader, "RING me\r\n", "OK\r\n"},
     {},
     {},
     ""},
    {"StatusLineBetweenLinesOfAText",
     {"\r\n" + kReadHeader + "one\r\n", "\r\n^RSSI:15\r\n", "two\r\n\r\nOK\r\n"},
     {kReadHeader, "one\r\ntwo\r\n", "OK\r\n"},
     {},
     {},
     ""},
    {"StatusLineRightAfterTheFinalResult",
     {"\r\n" + kReadHeader + "Hi\r\n\r\nOK\r\n\r\n+CREG: 1\r\n"},
     {kReadHeader, "Hi\r\n", "OK\r\n"},
     {},
     {},
     ""},
};

// A text of several lines comes out as one entry. In "one\r\nOK\r\n\r\nthree\r\n" the OK has no
// blank line before it and stays text; the OK that ends the answer follows a blank line. A status
// line that arrives in the middle of a text is taken out, and the text goes on after it.
INSTANTIATE_TEST_SUITE_P(Field, ReceiveRouterTable, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// How the serial port cuts up the data must not matter, so the same answer goes through two
// routers with separate queues and the results are compared.
TEST(ReceiveRouter, LineByteByByteEqualsLineWhole) {
    const std::string answer =
        "\r\n+CMGL: 1,\"REC UNREAD\",\"+1\",,\"t\"\r\nHi\r\n\r\n> \r\n+CMTI: "
        "\"SM\",1\r\n\r\nOK\r\n";
    Queue wholeR(50), wholeI(50), wholeL(50), wholeP(50), byteR(50), byteI(50), byteL(50),
        byteP(50);
    ReceiveRouter whole(wholeR, wholeI, wholeL, wholeP), bytes(byteR, byteI, byteL, byteP);
    whole.Route(answer);
    // One call per character splits each CR LF pair and the prompt, so the router has to carry its
    // state from call to call.
    for (const char c : answer) bytes.Route(std::string(1, c));
    EXPECT_EQ(Drain(byteR), Drain(wholeR));
    EXPECT_EQ(Drain(byteI), Drain(wholeI));
    EXPECT_EQ(Drain(byteL), Drain(wholeL));
    EXPECT_EQ(Drain(byteP), Drain(wholeP));
}

// A modem that babbles without CR LF: the unended line is held up to its bound, then dropped up
// to its CR LF, and what follows is routed as ever.
TEST(ReceiveRouter, UnendedLineIsDroppedPastItsBound) {
    // The babble adds up to 100 times 4096, or 409600, characters; the test needs kMostLineBytes
    // to be smaller than that.
    Queue responses(50), indications(50), listing(50), reports(50);
    ReceiveRouter router(responses, indications, listing, reports);
    const std::string babble(4096, 'x');
    for (int i = 0; i < 100; ++i) {
        router.Route(babble);
        // Checked after each piece, since the buffer must stay within its bound all along and not
        // just at the end.
        ASSERT_LE(router.ReceiveBuffer().size(), kMostLineBytes);
    }
    // The end of the dropped line is itself split over two events. A CR alone must not end the
    // dropping; the LF that follows does, and the OK line is then routed.
    router.Route("\r");
    router.Route("\n\r\nOK\r\n");
    EXPECT_EQ(Drain(responses), Lines{"OK\r\n"});
}

TEST(ReceiveRouter, LineUpToItsBoundIsKept) {
    Queue responses(50), indications(50), listing(50), reports(50);
    ReceiveRouter router(responses, indications, listing, reports);
    // The bound includes the line end, so the text is shortened by the size of kCrLf and the
    // finished line is exactly kMostLineBytes long.
    const std::string line(kMostLineBytes - kCrLf.size(), 'x');
    // The last piece may be shorter than 4096, as substr stops at the end of the string.
    for (std::size_t at = 0; at < line.size(); at += 4096) router.Route(line.substr(at, 4096));
    router.Route(kCrLf);
    EXPECT_EQ(Drain(responses), Lines{line + "\r\n"});
}

// Lines after a read header with no end in sight: the text is not kept beyond the bound.
TEST(ReceiveRouter, TextBeyondItsBoundIsDropped) {
    Queue responses(50), indications(50), listing(50), reports(50);
    ReceiveRouter router(responses, indications, listing, reports);
    router.Route("\r\n+CMGR: \"REC READ\",\"+1\",,\"t\"\r\n");
    const std::string line(1000, 'x');
    // With its CR LF each line is 1002 bytes, so the text would grow to 100200.
    for (int i = 0; i < 100; ++i) router.Route(line + "\r\n");
    router.Route("\r\nOK\r\n");
    // The text is dropped whole, not cut to size: the header is followed directly by the final
    // result. The extra parentheses keep the macro from taking the comma between the braces as an
    // argument separator.
    EXPECT_EQ(Drain(responses), (Lines{"+CMGR: \"REC READ\",\"+1\",,\"t\"\r\n", "OK\r\n"}));
}

// Sixty lines meet a queue of 50 slots, which holds 49. The oldest stay, "line0" to "line48", and
// the last eleven are lost without a sign to the caller.
TEST(ReceiveRouter, FullQueueLosesLinesSilently) {
    Queue responses(50), indications(50), listing(50), reports(50);
    ReceiveRouter router(responses, indications, listing, reports);
    std::string many;
    for (int i = 0; i < 60; ++i) many += "line" + std::to_string(i) + "\r\n";
    router.Route(many);
    EXPECT_EQ(responses.Count(), 49);
    EXPECT_EQ(responses.Remove(), "line0\r\n");
}

}  // namespace
