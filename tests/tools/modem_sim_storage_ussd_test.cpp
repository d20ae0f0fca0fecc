// The simulator's storages, USSD answers and refused sends, as its profile gives them.
#include <gtest/gtest.h>

#include "message_file.h"
#include "modem_engine.h"

namespace {

// One profile gives the storages, two USSD answers and a refused send, and the table checks that
// the engine's replies follow it. The fixture files two messages in a store, and Played then
// builds a new engine on that store for its script. The chosen storage and other engine settings
// thus start afresh with each call, while the messages belong to the fixture. The ProfileStorages
// tests bring profiles of their own to check the receiving storage, unreadable keys and a storage
// that is lacking.
constexpr char kProfile[] =
    "storage SM 3\nstorage ME 10\nstorage SR 5\n"
    "ussd *100# after 0,\"Balance 5.00\",15\n"
    "ussd *101# before 2,\"0041\",72\n"
    "send-refusal 332\n";

// A blank line parts the two messages. The first names no storage and ends up in SM, the second in
// ME, so each of the two holds one message when a script starts.
constexpr char kStored[] =
    "from +15551230001\ntime 07/04/30,14:05:09-20\ntext in the SIM\n\n"
    "storage ME\nfrom +15551230002\ntime 07/04/30,14:06:00-20\ntext in the phone\n";

struct ProfileCase {
    const char* name;
    const char* in;
    const char* out;
};

class ProfileDialogue : public ::testing::TestWithParam<ProfileCase> {
protected:
    ProfileDialogue() : profile(*ParseProfile(kProfile).profile), store(profile.storages) {
        std::string error;
        EXPECT_TRUE(StoreFiledMessages(ParseMessageFile(kStored).messages, store, error)) << error;
    }
    // Echo is switched off first and that reply thrown away, so the result holds only what the
    // script itself brings out. The callback accepts any number, so a send fails only where the
    // profile refuses it.
    std::string Played(std::string_view in) {
        ModemEngine engine(profile, store, "5551230009", [](auto&, auto&) { return true; });
        Replies replies;
        engine.Receive("ATE0\r", replies);
        replies.clear();
        engine.Receive(in, replies);
        std::string out;
        for (const auto& reply : replies)
            for (const auto& part : reply.parts) out += part;
        return out;
    }
    // Must stay declared before the store, which is built from its storages.
    const Profile profile;
    MessageStore store;
};

TEST_P(ProfileDialogue, AnswersAsTheProfileSays) {
    EXPECT_EQ(Played(GetParam().in), GetParam().out);
}

// Choosing ME with one argument changes the first of the three storages only: 1,10 for ME, then
// 1,3 twice for SM. SR is offered in the first place alone, so naming it second gives 302. The
// word after or before in a ussd line puts +CUSD on that side of the OK. The refusal is used up by
// the first send, and the second gets reference 1, so a refused send takes no reference.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileDialogue,
    ::testing::Values(
        ProfileCase{"StoragesOffered", "AT+CPMS=?\r",
                    "\r\n+CPMS: (\"SM\",\"ME\",\"SR\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")\r\n"
                    "\r\nOK\r\n"},
        ProfileCase{"FirstStorageChosenAtStart", "AT+CPMS?\r",
                    "\r\n+CPMS: \"SM\",1,3,\"SM\",1,3,\"SM\",1,3\r\n\r\nOK\r\n"},
        ProfileCase{"ListingOfTheChosenStorage", "AT+CPMS=\"ME\";+CMGL=\"ALL\"\r",
                    "\r\n+CPMS: 1,10,1,3,1,3\r\n"
                    "\r\n+CMGL: 1,\"REC UNREAD\",\"+15551230002\",\"\",\"07/04/30,14:06:00-20\"\r\n"
                    "in the phone\r\n\r\nOK\r\n"},
        ProfileCase{"StatusReportsAreNoWriteStorage", "AT+CPMS=\"SM\",\"SR\"\r",
                    "\r\n+CMS ERROR: 302\r\n"},
        ProfileCase{"UssdAnswerAfterTheOk", "AT+CUSD=1,\"*100#\",15\r",
                    "\r\nOK\r\n\r\n+CUSD: 0,\"Balance 5.00\",15\r\n"},
        ProfileCase{"UssdAnswerBeforeTheOk", "AT+CUSD=1,\"*101#\",15\r",
                    "\r\n+CUSD: 2,\"0041\",72\r\n\r\nOK\r\n"},
        ProfileCase{"UssdCodeTheNetworkLacks", "AT+CUSD=1,\"*999#\",15\r",
                    "\r\nOK\r\n\r\n+CUSD: 4\r\n"},
        ProfileCase{"UssdSessionEnded", "AT+CUSD=2\r", "\r\nOK\r\n"},
        ProfileCase{"UssdWithoutRadio", "AT+CFUN=4\rAT+CUSD=1,\"*100#\",15\r",
                    "\r\nOK\r\n\r\n+CME ERROR: 30\r\n"},
        ProfileCase{"RefusedSendThenOneThatGoes",
                    "AT+CMGS=\"5551230002\"\rHi\x1A"
                    "AT+CMGS=\"5551230002\"\rHi\x1A",
                    "\r\n> \r\n+CMS ERROR: 332\r\n\r\n> \r\n+CMGS: 1\r\n\r\nOK\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileStorages, NewMessagesGoToTheReceivingStorageUntilItIsFull) {
    const Profile profile = *ParseProfile("storage SM 1\nstorage ME 2\n").profile;
    MessageStore store(profile.storages);
    ModemEngine engine(profile, store, "", nullptr);
    Replies replies;
    // The third storage of +CPMS is where new messages go; with +CNMI=2,1 their arrival is
    // announced by +CMTI.
    engine.Receive("ATE0\rAT+CNMI=2,1,0,0,0\rAT+CPMS=\"SM\",\"SM\",\"ME\"\r", replies);
    replies.clear();
    EXPECT_TRUE(engine.Deliver({}, replies));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].parts.front(), "\r\n+CMTI: \"ME\",1\r\n");
    EXPECT_TRUE(engine.Deliver({}, replies));
    // ME holds two and is full. SM still has its one slot free, yet the message is turned down and
    // does not spill over.
    EXPECT_FALSE(engine.Deliver({}, replies));
    EXPECT_EQ(store.CountOf("ME"), 2);
    EXPECT_EQ(store.CountOf("SM"), 0);
}

TEST(ProfileStorages, KeysThatCannotBeRead) {
    // Each text is a profile of one bad line, and that line is enough for no profile to come back.
    // Sizes 0 and 1001 try both ends of the range.
    for (const char* text : {"storage XY 5\n", "storage SM 0\n", "storage SM 1001\n", "storage SM\n",
                             "ussd *100# soon 0\n", "ussd *100#\n", "send-refusal x\n"})
        EXPECT_FALSE(ParseProfile(text).profile) << text;
}

TEST(ProfileStorages, AMessageFiledInAStorageTheProfileLacks) {
    MessageStore store;
    std::string error;
    // This store is made without a profile's storages and has no ME, so filing must fail, and the
    // error must name the storage.
    EXPECT_FALSE(
        StoreFiledMessages(ParseMessageFile("storage ME\ntext x\n").messages, store, error));
    EXPECT_NE(error.find("ME"), std::string::npos) << error;
}

}  // namespace
