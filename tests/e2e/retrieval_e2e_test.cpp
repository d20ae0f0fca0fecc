// Reading, listing and deleting stored messages against the simulator.
#include "simulated_modem.h"

namespace {

class Retrieval : public SimulatedModemTest {
protected:
    // Has to be the first call of a test: `sim` and `mm` are null until Start has run. An empty
    // `messages` starts the modem with no stored message, and an empty `profile` keeps the
    // option's default look.
    void StartWith(const std::string& messages, const std::string& profile = "") {
        ModemSimOptions options;
        options.messages = messages;
        options.profile = profile;
        Start(options);
    }
};

struct BodyCase {
    const char* name;
    // Bytes outside ASCII are written as escapes that the simulator decodes, so the C++ literal
    // doubles the backslash: "K\\xC3\\xB6ln" reaches the file as K\xC3\xB6ln, the UTF-8 form of an
    // o with umlaut.
    const char* fileText;  // as the message file writes it
    const char* characterSet;
    // The bytes depend on `characterSet`: "Hi" under UCS2 is four hex digits a character,
    // 00480069, while the umlaut under PCCP437 is the single byte 0x94.
    const char* expected;  // msg as ReadMessage gives it
};

class ReadBodies : public Retrieval, public ::testing::WithParamInterface<BodyCase> {};

// The set is selected before the read because it decides the form of both body and number. Under
// UCS2 the sender's first digit 5 becomes 0035, so ten digits give forty; HEX changes the body but
// leaves the number as it is.
TEST_P(ReadBodies, ReadMessageGivesTheBody) {
    const BodyCase& c = GetParam();
    StartWith(MessageBlock("5551230004", c.fileText, "REC UNREAD", 7));
    ASSERT_TRUE(mm->SetCharacterSet(c.characterSet));
    const ReadResult r = Read(*mm, 7);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.msg, c.expected);
    EXPECT_TRUE(r.unread);
    // Under UCS2 the address is a string of that set too (TS 27.007 5.5).
    EXPECT_EQ(r.number, std::string(c.characterSet) == "UCS2"
                            ? "0035003500350031003200330030003000300034"
                            : "5551230004");
    EXPECT_EQ(r.timestamp, "07/04/30,14:05:09-20");
}

// The bodies "OK" and "ERROR" look like final result codes, so a read that ended at the first such
// line would lose them. Each `name` becomes part of a test name and must stay unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    E2e, ReadBodies,
    ::testing::Values(BodyCase{"Plain", "Hello", "PCCP437", "Hello"},
                      BodyCase{"Empty", "", "PCCP437", ""},
                      BodyCase{"TextIsOK", "OK", "PCCP437", "OK"},
                      BodyCase{"TextIsError", "ERROR", "PCCP437", "ERROR"},
                      BodyCase{"Commas", "one, two, three", "IRA", "one, two, three"},
                      BodyCase{"AsHex", "Hello", "HEX", "48656C6C6F"},
                      BodyCase{"Ucs2", "Hi", "UCS2", "00480069"},
                      BodyCase{"Cp437Umlaut", "K\\xC3\\xB6ln", "PCCP437", "K\x94ln"}),
    [](const auto& info) { return std::string(info.param.name); });

// A message text may begin with the characters of the send prompt.
TEST_F(Retrieval, BodyStartingWithPromptCharactersIsKept) {
    StartWith(MessageBlock("5551230004", "> quoted", "REC UNREAD", 1));
    const ReadResult r = Read(*mm, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.msg, "> quoted");
    // The listing hands out bodies through CheckListMessages, a separate call from ReadMessage, so
    // the prompt characters are checked there as well.
    const auto listed = ListAll(*mm);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].msg, "> quoted");
}

TEST_F(Retrieval, ReadTurnsUnreadIntoRead) {
    StartWith(MessageBlock("5551230004", "Hi", "REC UNREAD", 3));
    EXPECT_TRUE(Read(*mm, 3).unread);
    const ReadResult again = Read(*mm, 3);
    // `unread` is false by default in ReadResult, so without this check a failed second read would
    // look like a message already read.
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.unread);
}

TEST_F(Retrieval, AlphanumericSender) {
    StartWith(MessageBlock("Telvara", "Your balance", "REC READ", 2));
    const ReadResult r = Read(*mm, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.number, "Telvara");
}

// 8-bit data reads back as hex digits whatever the character set.
TEST_F(Retrieval, DataReadsAsHexInEveryCharacterSet) {
    // Written by hand because MessageBlock can only produce a `text` line, and this message needs
    // `data`.
    StartWith("index 5\nfrom 5551230004\ntime 07/04/30,14:05:09-20\ndata 424D00FF\n");
    for (const char* set : {"PCCP437", "HEX", "GSM"}) {
        ASSERT_TRUE(mm->SetCharacterSet(set));
        EXPECT_EQ(Read(*mm, 5).msg, "424D00FF") << set;
    }
}

// An empty slot draws "+CMS ERROR: 321" from one make and "OK" alone from another: both end
// the read at once with false, and the next command works.
class EmptySlot : public Retrieval, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptySlot, ReadFailsAtOnce) {
    StartWith(MessageBlock("5551230004", "Hi", "REC READ", 1), GetParam());
    const auto before = EventPump::Clock::now();
    EXPECT_FALSE(Read(*mm, 9).ok);
    // A read that ran into its deadline would return false too; staying under half the deadline
    // shows that the modem's answer ended it.
    EXPECT_LT(EventPump::Clock::now() - before, mm->Deadlines().command / 2);
    EXPECT_TRUE(Read(*mm, 1).ok);
}

// The parameter is the simulator profile that StartWith passes on.
INSTANTIATE_TEST_SUITE_P(E2e, EmptySlot, ::testing::Values("standard", "bare"));

TEST_F(Retrieval, ListingGivesEveryMessageInOrder) {
    // Slot 3 is left free, so the third entry must carry index 4, its slot, and not its position.
    // The bodies hold a comma, a result code and nothing at all.
    StartWith(MessageBlock("+15551230001", "Hello, world", "REC UNREAD", 1) +
              MessageBlock("Telvara", "OK", "REC READ", 2) +
              MessageBlock("5551230009", "", "REC UNREAD", 4));
    const auto listed = ListAll(*mm);
    // Stops the test here on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].index, 1);
    EXPECT_EQ(listed[0].number, "+15551230001");
    EXPECT_EQ(listed[0].msg, "Hello, world");
    EXPECT_EQ(listed[0].timestamp, "07/04/30,14:05:09-20");
    EXPECT_TRUE(listed[0].unread);
    EXPECT_EQ(listed[1].msg, "OK");
    EXPECT_FALSE(listed[1].unread);
    EXPECT_EQ(listed[2].index, 4);
    EXPECT_EQ(listed[2].msg, "");
}

// The listing's closing OK waits in the response queue; the next command clears it.
TEST_F(Retrieval, CommandAfterListingWorks) {
    // Without an index argument the block has no `index` line, and the simulator picks the slot.
    StartWith(MessageBlock("5551230001", "Hi"));
    ASSERT_EQ(ListAll(*mm).size(), 1u);
    std::string model;
    EXPECT_TRUE(mm->GetModelID(model));
}

TEST_F(Retrieval, ListingInTheBareProfile) {
    StartWith(MessageBlock("5551230001", "Hi", "REC READ", 1), "bare");
    const auto listed = ListAll(*mm);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].number, "5551230001");
    EXPECT_EQ(listed[0].timestamp, "07/04/30,14:05:09-20");
}

TEST_F(Retrieval, FullStorageListsAll255) {
    std::string messages;
    // No block names its slot, so the test relies on the simulator filling 1 to 255 in file order.
    // The sender's number repeats after a hundred messages and is not checked.
    for (int i = 1; i <= 255; ++i)
        messages +=
            MessageBlock("55512300" + std::to_string(i % 100), "Message " + std::to_string(i));
    StartWith(messages);
    const auto listed = ListAll(*mm);
    ASSERT_EQ(listed.size(), 255u);
    for (int i = 0; i < 255; ++i) {
        // Positions count from 0 and slots from 1: listed[0] is slot 1 with "Message 1",
        // listed[254] is slot 255 with "Message 255".
        EXPECT_EQ(listed[i].index, i + 1);
        EXPECT_EQ(listed[i].msg, "Message " + std::to_string(i + 1));
    }
}

TEST_F(Retrieval, DeleteEmptiesTheSlot) {
    // The only stored message, so once it is deleted the read of slot 12 fails and the whole
    // listing is empty.
    StartWith(MessageBlock("5551230001", "Hi", "REC READ", 12));
    EXPECT_TRUE(mm->DeleteMessage(12));
    EXPECT_FALSE(Read(*mm, 12).ok);
    EXPECT_TRUE(ListAll(*mm).empty());
}

TEST_F(Retrieval, DeleteOutOfRangeIsRefused) {
    StartWith("");
    // 0 and 256 lie just outside the slots 1 to 255.
    EXPECT_FALSE(mm->DeleteMessage(0));
    EXPECT_FALSE(mm->DeleteMessage(256));
    EXPECT_TRUE(mm->DeleteMessage(1));  // an empty slot in range
}

}  // namespace
