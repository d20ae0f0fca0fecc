// The simulator's phonebooks: entries from the profile or a file, read, found, written, erased.
#include <gtest/gtest.h>

#include "modem_engine.h"
#include "phonebook.h"

namespace {

// Plays AT command scripts to a ModemEngine built from one fixed profile and compares the whole
// output, byte for byte, with the expected text. Played parses the profile again for each script
// and makes a new store and engine, so a write or an erase in one table row cannot show in
// another. The effect of a command is therefore seen by chaining a read to it with a semicolon in
// the same script. The tests after the table leave the engine out and call the phonebook file
// parser and Phonebook directly.
const char kBookProfile[] =
    "echo off\n"
    "phonebook SM +15551230002 Alice\n"
    "phonebook SM 7 5551230003 Bob Smith\n"
    "phonebook ME +15551230004 Carol\n";

// The parts of the replies are joined in order, so a case fixes the bytes and their order but not
// how the engine splits them. The profile turns echo off, which keeps the commands themselves out
// of the expected strings. No script here sends a message, so the send callback is null.
std::string Played(std::string_view in) {
    const auto parsed = ParseProfile(kBookProfile);
    EXPECT_TRUE(parsed.profile) << parsed.error;
    MessageStore store;
    ModemEngine engine(*parsed.profile, store, "5551230001", nullptr);
    Replies replies;
    engine.Receive(in, replies);
    std::string out;
    for (const auto& reply : replies)
        for (const auto& part : reply.parts) out += part;
    return out;
}

struct BookCase {
    const char* name;
    const char* in;
    const char* out;
};

class PhonebookDialogue : public ::testing::TestWithParam<BookCase> {};

TEST_P(PhonebookDialogue, AnswersAsAModemDoes) {
    EXPECT_EQ(Played(GetParam().in), GetParam().out);
}

// Alice has no index in the profile and gets 1, Bob has 7: hence 2 used of 250 in StorageRead, a
// first free index of 2 for Dave, and 251 as the first index out of range. Numbers with a plus are
// shown with type 145, the others with 129. A +CPBW with an index alone erases. In NotANumber the
// semicolon stands inside quotes, so it must reach the number check and not split the command
// line.
INSTANTIATE_TEST_SUITE_P(
    Table, PhonebookDialogue,
    ::testing::Values(
        BookCase{"StorageRead", "AT+CPBS?\r", "\r\n+CPBS: \"SM\",2,250\r\n\r\nOK\r\n"},
        BookCase{"UnknownStorage", "AT+CPBS=\"FD\"\r", "\r\n+CME ERROR: 3\r\n"},
        BookCase{"ReadOneEmpty", "AT+CPBR=2\r", "\r\nOK\r\n"},
        BookCase{"ReadOutOfRange", "AT+CPBR=251\r", "\r\n+CME ERROR: 21\r\n"},
        BookCase{"ReadRange", "AT+CPBR=5,9\r",
                 "\r\n+CPBR: 7,\"5551230003\",129,\"Bob Smith\"\r\n\r\nOK\r\n"},
        BookCase{"OtherStorage", "AT+CPBS=\"ME\";+CPBR=1\r",
                 "\r\n+CPBR: 1,\"+15551230004\",145,\"Carol\"\r\n\r\nOK\r\n"},
        BookCase{"FindIgnoresCase", "AT+CPBF=\"BO\"\r",
                 "\r\n+CPBF: 7,\"5551230003\",129,\"Bob Smith\"\r\n\r\nOK\r\n"},
        BookCase{"FindNothing", "AT+CPBF=\"Zed\"\r", "\r\nOK\r\n"},
        BookCase{"WriteAtTheFirstFree", "AT+CPBW=,\"5551230009\",129,\"Dave\";+CPBR=2\r",
                 "\r\n+CPBR: 2,\"5551230009\",129,\"Dave\"\r\n\r\nOK\r\n"},
        BookCase{"WriteOverAnEntry", "AT+CPBW=1,\"+4712345678\",145,\"Eve\";+CPBR=1\r",
                 "\r\n+CPBR: 1,\"+4712345678\",145,\"Eve\"\r\n\r\nOK\r\n"},
        BookCase{"Erase", "AT+CPBW=7;+CPBR=1,250\r",
                 "\r\n+CPBR: 1,\"+15551230002\",145,\"Alice\"\r\n\r\nOK\r\n"},
        BookCase{"NameTooLong", "AT+CPBW=,\"555\",129,\"A name longer than it holds\"\r",
                 "\r\n+CME ERROR: 24\r\n"},
        BookCase{"NotANumber", "AT+CPBW=,\"555;ATD\",129,\"Mallory\"\r",
                 "\r\n+CME ERROR: 27\r\n"},
        BookCase{"InUcs2", "AT+CSCS=\"UCS2\";+CPBR=1\r",
                 "\r\n+CPBR: 1,\"002B00310035003500350031003200330030003000300032\",145,"
                 "\"0041006C006900630065\"\r\n\r\nOK\r\n"},
        BookCase{"AttachFollowsTheRadio", "AT+CFUN=4;+CGATT?;+CGATT=1\r",
                 "\r\n+CGATT: 0\r\n\r\n+CME ERROR: 30\r\n"},
        BookCase{"IndicationsWithBroadcasts", "AT+CNMI=2,1,2,0,0;+CNMI?\r",
                 "\r\n+CNMI: 2,1,2,0,0\r\n\r\nOK\r\n"},
        BookCase{"BroadcastModeOutOfRange", "AT+CNMI=2,1,3,0,0\r", "\r\nERROR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhonebookFile, EntriesAndErrorsByLine) {
    std::vector<PhonebookEntry> entries;
    std::string error;
    EXPECT_TRUE(ParsePhonebookFile("# mine\nSM +15551230002 Alice\r\n\nME 3 555 Bob\n", entries,
                                   error))
        << error;
    // The comment, the blank line and the CR before a line feed leave no trace. An entry without
    // an index comes out with 0, which stands for no index given.
    EXPECT_EQ(entries, (std::vector<PhonebookEntry>{{"SM", 0, "+15551230002", "Alice"},
                                                    {"ME", 3, "555", "Bob"}}));
    // The first text has a good line before the bad one, which shows that lines are counted from 1
    // and that the error names the one at fault.
    const std::pair<const char*, const char*> wrong[] = {
        {"SM +1555 Alice\nXX 555 Bob\n", "line 2: a phonebook entry begins with SM or ME"},
        {"ME 101 555 Bob\n", "line 1: phonebook index out of range"},
        {"SM Alice\n", "line 1: not a phone number"},
    };
    for (const auto& [text, told] : wrong) {
        entries.clear();
        EXPECT_FALSE(ParsePhonebookFile(text, entries, error)) << text;
        // Just the beginning is compared, so the parser may add detail after it.
        EXPECT_TRUE(error.starts_with(told)) << error;
    }
}

}  // namespace

// A write without an index takes the lowest free one, the last one too; then the book is full.
TEST(PhonebookWrite, TakesTheLastFreeSlotThenIsFull) {
    std::vector<PhonebookEntry> entries;
    // Fills 1 to kModemSize - 1, which leaves exactly one free slot, the highest.
    for (int index = 1; index < Phonebook::kModemSize; ++index)
        entries.push_back({"ME", index, "555" + std::to_string(index), "n"});
    Phonebook book(entries);
    // Used and Entries take no storage name, so ME has to be the chosen storage before they are
    // checked.
    ASSERT_TRUE(book.Choose("ME"));
    EXPECT_EQ(book.Write(0, {"ME", 0, "5559999", "last"}), Phonebook::kModemSize);
    EXPECT_EQ(book.Entries().at(Phonebook::kModemSize).text, "last");
    // A result of 0 means that nothing was written; real indexes start at 1, so it cannot be
    // mistaken for a slot.
    EXPECT_EQ(book.Write(0, {"ME", 0, "5558888", "too many"}), 0);
    EXPECT_EQ(book.Used(), Phonebook::kModemSize);
}
