// How received bytes show in the log under each view choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "received_view.h"

namespace {

constexpr ViewChoices kPlain{};
constexpr ViewChoices kMarks{.marks = true};
constexpr ViewChoices kHex{.hex = true};
constexpr ViewChoices kTimes{.timestamps = true};
constexpr ViewChoices kTimedMarks{.timestamps = true, .marks = true};

struct Arrival {
    const char* name;
    ViewChoices choices;
    std::vector<std::string> reads;  // each as one receive event reads it
    std::string shown;
};

void PrintTo(const Arrival& arrival, std::ostream* out) {
    *out << arrival.name;
}

class Shown : public ::testing::TestWithParam<Arrival> {};

TEST_P(Shown, AsTheChoicesSay) {
    ReceivedView view([] { return std::string("12:34:56.789"); });
    std::string shown;
    for (const std::string& read : GetParam().reads) shown += view.Show(read, GetParam().choices);
    EXPECT_EQ(shown, GetParam().shown);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Reads, Shown,
    ::testing::Values(
        // The plain view: CR LF is a line break, a lone CR moves nowhere.
        Arrival{"PlainLineEndSplit", kPlain, {"OK\r", "\n"}, "OK\n"},
        Arrival{"PlainKeepsNulAndEsc", kPlain, {"A\0B\x1b[0m"s}, "A\0B\x1b[0m"s},
        Arrival{"PlainUtf8Letters", kPlain, {"Gr\xC3\xBC\xC3\x9F" "e"}, "Gr\xC3\xBC\xC3\x9F" "e"},
        Arrival{"Utf8CutBetweenReads", kPlain, {"\xE2\x82", "\xAC!"}, "\xE2\x82\xAC!"},
        Arrival{"StrayEightBitBytesAsHexMarks", kPlain, {"caf\xE9\r\n"}, "caf<E9>\n"},
        Arrival{"LeadByteThatNeverGetsItsRest", kPlain, {"\xE2", "\x82", "A"}, "<E2><82>A"},
        Arrival{"OverlongAndSurrogateAreStray", kPlain, {"\xC0\xAF\xED\xA0\x80"},
                "<C0><AF><ED><A0><80>"},
        // Control characters as marks; a line still breaks after its LF.
        Arrival{"MarksLineEnds", kMarks, {"OK\r", "\n", "\r"}, "OK<CR><LF>\n<CR>"},
        Arrival{"MarksNulEscDel", kMarks, {"\0\x1b[K\x7f\t"s}, "<NUL><ESC>[K<DEL><HT>"},
        Arrival{"MarksKeepStrayBytes", kMarks, {"\xFF"}, "<FF>"},
        // Hex: each character beside its bytes.
        Arrival{"HexOfText", kHex, {"AT\r\n", "O"}, "41:A 54:T 0D:<CR> 0A:<LF>\n4F:O"},
        Arrival{"HexOfUtf8AndStray", kHex, {"\xC3\xA9\xE9\0"s}, "C3 A9:\xC3\xA9 E9:<E9> 00:<NUL>"},
        Arrival{"HexJoinsReads", kHex, {"A", "B"}, "41:A 42:B"},
        // Timestamps at the start of each line, however the reads cut it.
        Arrival{"TimesEachLine", kTimes, {"\r\nOK\r\n", "+CMTI: \"SM\",1\r", "\n"},
                "[12:34:56.789] \n[12:34:56.789] OK\n[12:34:56.789] +CMTI: \"SM\",1\n"},
        Arrival{"TimesNotMidLine", kTimes, {"O", "K"}, "[12:34:56.789] OK"},
        Arrival{"TimesWithMarks", kTimedMarks, {"> "}, "[12:34:56.789] > "},
        Arrival{"TimesAndMarksOfALoneCr", kTimedMarks, {"\r", "\n"},
                "[12:34:56.789] <CR><LF>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReceivedView, ANoteEndsTheLine) {
    ReceivedView view([] { return std::string("00:00:00.000"); });
    EXPECT_EQ(view.Show("AT", kTimes), "[00:00:00.000] AT");
    view.LineEnded();
    EXPECT_EQ(view.Show("OK", kTimes), "[00:00:00.000] OK");
}

// A choice changes how what comes next shows; what was received is not read again.
TEST(ReceivedView, AChoiceMadeBetweenReadsShowsTheRestSo) {
    ReceivedView view([] { return std::string(); });
    EXPECT_EQ(view.Show("A\r", kPlain), "A");
    EXPECT_EQ(view.Show("\n", kMarks), "<LF>\n");
}

}  // namespace
