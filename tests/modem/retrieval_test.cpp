/*
 * Checks how the driver reads single messages, takes listings and reports new messages, against a
 * scripted port. ReadMessage waits for its whole answer before it returns. ListMessages returns
 * once the command is sent, and its messages are picked up later, one per CheckListMessages call.
 * Data put in with Arrive reaches the driver when the pump runs its events, so DoEvents has to
 * come between Arrive and the check that looks for the data.
 */
#include "telvara_fixture.h"

namespace {

// The starting values occur in none of the scripted answers, so a test can tell whether the driver
// wrote a field.
struct Message {
    std::int16_t index = -1;
    bool unread = false;
    std::string number = "none";
    std::string timestamp = "none";
    std::string msg = "none";
};

class Retrieval : public TelvaraTest {
protected:
    // The index goes in as an argument here, and m.index is left alone; NextListed fills it from
    // the listing.
    bool Read(std::int16_t index, Message& m) {
        return driver->ReadMessage(index, m.unread, m.number, m.timestamp, m.msg);
    }
    bool NextListed(Message& m) {
        return driver->CheckListMessages(m.index, m.unread, m.number, m.timestamp, m.msg);
    }
};

const std::string kReadHeader =
    "+CMGR: \"REC UNREAD\",\"+15551234567\",,\"07/04/30,14:05:09-20\"\r\n";

// The answer is a list of pieces that arrive one after another; msg is compared only where read is
// true.
struct ReadCase {
    const char* name;
    std::vector<std::string> answer;
    bool read;
    std::string msg;
};

class ReadMessage : public Retrieval, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadMessage, TakesHeaderBodyAndOk) {
    Answer("AT+CMGR=4", GetParam().answer);
    Message m;
    EXPECT_EQ(Read(4, m), GetParam().read);
    // Holds for failed reads too: a driver left busy would refuse the next command.
    EXPECT_FALSE(driver->Busy());
    if (!GetParam().read) {
        EXPECT_EQ(m.number, "none");  // nothing written on failure
        return;
    }
    // The rows that succeed all carry the same status, number and time, so the text alone comes
    // from the table.
    EXPECT_TRUE(m.unread);
    EXPECT_EQ(m.number, "+15551234567");
    EXPECT_EQ(m.timestamp, "07/04/30,14:05:09-20");
    EXPECT_EQ(m.msg, GetParam().msg);
}

// A header, a text and a final result are all needed. A bare OK means an empty slot and fails, and
// so does a text with no OK after it. The CR LF that ends the text is cut off, while those inside
// stay: "one\r\ntwo\r\n" gives "one\r\ntwo". An OK directly after the header is the message text,
// and the one after the blank line ends the answer.
const ReadCase kReadCases[] = {
    {"Text", {"\r\n" + kReadHeader + "Hello, there, you\r\n\r\nOK\r\n"}, true, "Hello, there, you"},
    {"SplitArrival",
     {"\r\n" + kReadHeader.substr(0, 20), kReadHeader.substr(20) + "Hel", "lo\r\n", "\r\nOK\r\n"},
     true,
     "Hello"},
    {"BodySaysOk", {"\r\n" + kReadHeader + "OK\r\n\r\nOK\r\n"}, true, "OK"},
    {"BodySaysError", {"\r\n" + kReadHeader + "ERROR\r\n\r\nOK\r\n"}, true, "ERROR"},
    {"EmptyBody", {"\r\n" + kReadHeader + "\r\n\r\nOK\r\n"}, true, ""},
    {"EmptyBodyBlankArrivesLater", {"\r\n" + kReadHeader, "\r\n", "\r\nOK\r\n"}, true, ""},
    {"EmptySlotBareOk", {"\r\nOK\r\n"}, false, ""},
    {"EmptySlotCmsError", {"\r\n+CMS ERROR: 321\r\n"}, false, ""},
    {"BodyOverTwoLines", {"\r\n" + kReadHeader + "one\r\ntwo\r\n\r\nOK\r\n"}, true, "one\r\ntwo"},
    {"StatusLinesAndNoiseBeforeTheHeader",
     {"\r\n+CTZV: +4,0\r\n\r\nDST: 0\r\n", "\r\n#~?\r\n\r\n" + kReadHeader + "Hi\r\n\r\nOK\r\n"},
     true,
     "Hi"},
    {"NoBlankAfterTheColon",
     {"\r\n+CMGR:\"REC UNREAD\",\"+15551234567\",,\"07/04/30,14:05:09-20\"\r\nHi\r\n\r\nOK\r\n"},
     true,
     "Hi"},
    {"TextLooksLikeAnIndication",
     {"\r\n" + kReadHeader + "+CMTI: \"SM\",9\r\n\r\nOK\r\n"},
     true,
     "+CMTI: \"SM\",9"},
    {"TextBeginsWithRing",
     {"\r\n" + kReadHeader + "RING me\r\nlater\r\n\r\nOK\r\n"},
     true,
     "RING me\r\nlater"},
    {"StatusLineInTheText",
     {"\r\n" + kReadHeader + "one\r\n", "\r\n+CREG: 1\r\n", "two\r\n\r\nOK\r\n"},
     true,
     "one\r\ntwo"},
    {"MalformedHeader", {"\r\n+CMGR: \"REC READ\"\r\nHi\r\n\r\nOK\r\n"}, false, ""},
    {"NoFinalResult", {"\r\n" + kReadHeader + "Hi\r\n"}, false, ""},
    {"Silence", {}, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Answers, ReadMessage, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Retrieval, ReadWritesTheIndexAndNothingWhenClosed) {
    // The driver passes a negative index on as it is and leaves the refusal to the modem.
    Answer("AT+CMGR=-3", {"\r\nERROR\r\n"});
    Message m;
    EXPECT_FALSE(Read(-3, m));
    EXPECT_EQ(port->written, kOpening + "AT+CMGR=-3\r");
    driver->Disconnect();
    // Emptied so that the next comparison sees just what Read writes on a closed port, which is
    // nothing.
    port->written.clear();
    EXPECT_FALSE(Read(1, m));
    EXPECT_EQ(port->written, "");
}

TEST_F(Retrieval, CheckMessagesTakesOneIndicationAtATime) {
    // Three indications in one event: a plain one, one with a blank before its index, and one
    // without an index.
    port->Arrive("\r\n+CMTI: \"SM\",17\r\n\r\n+CMTI: \"SM\", 18\r\n\r\n+CMTI: \"SM\"\r\n");
    pump->DoEvents();
    std::int16_t index = 0;
    EXPECT_TRUE(driver->CheckMessages(index));
    EXPECT_EQ(index, 17);
    EXPECT_TRUE(driver->CheckMessages(index));
    EXPECT_EQ(index, 18);
    EXPECT_FALSE(driver->CheckMessages(index));  // malformed: dropped
    // A failed check leaves the earlier index in place, so a caller has to go by the return value.
    EXPECT_EQ(index, 18);
    EXPECT_FALSE(driver->CheckMessages(index));  // none waiting
}

// All 256 arrive before the first is taken, so the driver's queue must hold them at once; a ring
// that keeps one slot free needs at least 257 slots for that.
TEST_F(Retrieval, BurstOfIndicationsAsLargeAsAFullStorageLosesNone) {
    std::string burst;
    for (int i = 1; i <= 256; ++i) burst += "\r\n+CMTI: \"SM\"," + std::to_string(i) + "\r\n";
    port->Arrive(burst);
    pump->DoEvents();
    std::int16_t index = 0;
    for (int i = 1; i <= 256; ++i) {
        ASSERT_TRUE(driver->CheckMessages(index)) << i;
        EXPECT_EQ(index, i);
    }
    EXPECT_FALSE(driver->CheckMessages(index));
}

TEST_F(Retrieval, ListingIsSentAndTakenMessageByMessage) {
    EXPECT_TRUE(driver->ListMessages());
    EXPECT_EQ(port->written, kOpening + "AT+CMGL=\"ALL\"\r");
    // The listing is still to come, yet the driver is free again: ListMessages doesn't wait for an
    // answer.
    EXPECT_FALSE(driver->Busy());
    port->Arrive("\r\n+CMGL: 3,\"REC UNREAD\",\"+15551234567\",,\"07/04/30,14:05:09-20\"\r\n");
    pump->DoEvents();
    Message m;
    EXPECT_FALSE(NextListed(m));  // body not here yet: the header stays
    // The first line completes message 3. After the second header come the CR LF of an empty text
    // and then the blank line before OK.
    port->Arrive("Hello, you\r\n+CMGL: 4,\"REC READ\",\"Bank\",\"\",\"t\"\r\n\r\n\r\nOK\r\n");
    pump->DoEvents();
    ASSERT_TRUE(NextListed(m));
    EXPECT_EQ(m.index, 3);
    EXPECT_TRUE(m.unread);
    EXPECT_EQ(m.number, "+15551234567");
    EXPECT_EQ(m.timestamp, "07/04/30,14:05:09-20");
    EXPECT_EQ(m.msg, "Hello, you");
    ASSERT_TRUE(NextListed(m));
    EXPECT_EQ(m.index, 4);
    EXPECT_FALSE(m.unread);
    EXPECT_EQ(m.number, "Bank");
    EXPECT_EQ(m.msg, "");
    EXPECT_FALSE(NextListed(m));
}

// Gives messages with the texts "m1", "m2" and so on, but no final result, so a caller that wants
// one adds it.
std::string Listing(int from, int to) {
    std::string listing;
    for (int i = from; i <= to; ++i)
        listing += "\r\n+CMGL: " + std::to_string(i) + ",\"REC READ\",\"1\",,\"t\"\r\nm" +
                   std::to_string(i) + "\r\n";
    return listing;
}

// Some modems end a listing with no final result: its last text has no end until the taker
// stops waiting.
TEST_F(Retrieval, LastTextOfAListingWithoutFinalResultComesWhenTheListingEnds) {
    driver->ListMessages();
    port->Arrive(Listing(1, 2));
    pump->DoEvents();
    Message m;
    ASSERT_TRUE(NextListed(m));
    // Message 1 is complete because the header of message 2 follows it. Message 2 is held back,
    // since another line of its text could still come.
    EXPECT_EQ(m.index, 1);
    EXPECT_FALSE(NextListed(m));
    driver->EndListing();
    ASSERT_TRUE(NextListed(m));
    EXPECT_EQ(m.index, 2);
    EXPECT_EQ(m.msg, "m2");
    // The held text has already been given out, so ending the listing once more must not give it a
    // second time.
    driver->EndListing();
    EXPECT_FALSE(NextListed(m));
}

TEST_F(Retrieval, PairWithoutHeaderIsDropped) {
    driver->ListMessages();
    port->Arrive(
        "+CMGL: x,\"REC READ\",\"1\",,\"t\"\r\nbody\r\n+CMGL: 2,\"REC "
        "READ\",\"1\",,\"t\"\r\nok\r\n\r\nOK\r\n");
    pump->DoEvents();
    Message m;
    // False doesn't mean the listing is over. This call used up the header with the unreadable
    // index "x" together with its body, and the next call gives message 2.
    EXPECT_FALSE(NextListed(m));
    EXPECT_TRUE(NextListed(m));
    EXPECT_EQ(m.index, 2);
}

TEST_F(Retrieval, FullStorageListsWithoutLoss) {
    driver->ListMessages();
    std::string listing;
    for (int i = 1; i <= 255; ++i)
        listing += "\r\n+CMGL: " + std::to_string(i) + ",\"REC READ\",\"1\",,\"t\"\r\nm" +
                   std::to_string(i) + "\r\n";
    // Header and text are separate queue entries, so 255 messages make 510, all of them waiting
    // before the first is taken.
    port->Arrive(listing + "\r\nOK\r\n");
    pump->DoEvents();
    Message m;
    for (int i = 1; i <= 255; ++i) {
        ASSERT_TRUE(NextListed(m)) << i;
        EXPECT_EQ(m.index, i);
        EXPECT_EQ(m.msg, "m" + std::to_string(i));
    }
    EXPECT_FALSE(NextListed(m));
}

struct CutListing {
    const char* name;
    std::string arrived;  // what came of the listing before it was given up
};

class ListingAfterACutOne : public Retrieval, public ::testing::WithParamInterface<CutListing> {};

// Whatever a listing that was given up left behind, the next listing gives exactly the
// messages it lists.
TEST_P(ListingAfterACutOne, GivesExactlyItsMessages) {
    driver->ListMessages();
    port->Arrive(GetParam().arrived);
    pump->DoEvents();
    // Starts while remains of the first listing may still be queued or half received; none of them
    // may mix with the new messages.
    driver->ListMessages();
    port->Arrive(Listing(1, 3) + "\r\nOK\r\n");
    pump->DoEvents();
    Message m;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(NextListed(m)) << i;
        EXPECT_EQ(m.index, i);
        EXPECT_EQ(m.msg, "m" + std::to_string(i));
    }
    // The remains of Listing(1, 300) begin with the same three messages, so for that row this
    // check is the one that would show a leftover.
    EXPECT_FALSE(NextListed(m));
}

// The remains differ in kind: a header without its text, half a line with no CR LF, the 600
// entries of 300 messages, and unreadable bytes after a header.
const CutListing kCutListings[] = {
    {"CutAfterAHeader", Listing(1, 2) + "\r\n+CMGL: 3,\"REC READ\",\"1\",,\"t\"\r\n"},
    {"CutInsideAText", Listing(1, 1) + "\r\n+CMGL: 9,\"REC READ\",\"1\",,\"t\"\r\nhalf a te"},
    {"LongerThanTheQueue", Listing(1, 300)},
    {"GarbageAfterAHeader", "\r\n+CMGL: 5,\"REC READ\",\"1\",,\"t\"\r\n\x01\xff\r\n~~~\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cuts, ListingAfterACutOne, ::testing::ValuesIn(kCutListings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Retrieval, ListingRefusedWhenClosedOrBusy) {
    driver->Disconnect();
    EXPECT_FALSE(driver->ListMessages());
    driver->Connect(1);  // opens again: Connect's "AT" goes out once more
    Answer("AT", {"\r\n", "\r\nOK\r\n"});
    // Starts as true, so the test also fails if the hook never runs.
    bool nested = true;
    pump->betweenEvents = [&] {
        pump->betweenEvents = nullptr;
        nested = driver->ListMessages();
    };
    std::string r;
    EXPECT_TRUE(driver->SendATCommand("AT", r, 0));
    EXPECT_FALSE(nested);
    // The opening was written twice, by the fixture and by the second Connect, and neither refused
    // listing wrote anything.
    EXPECT_EQ(port->written, kOpening + kOpening + "AT\r");
}

// Unlike a listing, CheckMessages sends no command, so it may run while another command waits. The
// indication arrives first and the hook takes it before the OK ends the command.
TEST_F(Retrieval, TicksMayTakeIndicationsWhileATransactionWaits) {
    Answer("AT", {"\r\n+CMTI: \"SM\",9\r\n", "\r\nOK\r\n"});
    std::int16_t index = 0;
    bool taken = false;
    pump->betweenEvents = [&] {
        if (!taken)
            taken = driver->CheckMessages(index);
    };
    std::string r;
    EXPECT_TRUE(driver->SendATCommand("AT", r, 0));
    EXPECT_TRUE(taken);
    EXPECT_EQ(index, 9);
}

}  // namespace
