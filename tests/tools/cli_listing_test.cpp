// telvara list's loop: it ends at the listing's final result, and by quiet time only when the
// modem gives none. The scripted pump's time is virtual, so what arrives after the end shows.
#include <gtest/gtest.h>

#include "cli_watch.h"
#include "scripted_modem.h"
#include "telvara.h"

namespace {

constexpr char kList[] = "AT+CMGL=\"ALL\"\r";
constexpr char kHeader1[] = "+CMGL: 1,\"REC UNREAD\",\"5551230001\",,\"07/04/30,14:05:09-20\"\r\n";
constexpr char kHeader2[] = "+CMGL: 2,\"REC READ\",\"5551230002\",,\"07/04/30,14:06:00-20\"\r\n";

struct ListingCase {
    const char* name;
    std::vector<std::string> answer;  // pieces that answer the listing command
    std::vector<std::string> later;   // pieces that come after them
    std::vector<std::string> texts;   // the entries taken
    ListingEnd end;
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, EndsAtItsFinalResult) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    ScriptedSerialPort& port = *owned;
    ScriptedPump pump(port);
    Telvara mm(std::move(owned), pump);
    ASSERT_TRUE(mm.Connect(1));
    port.Answer(kList, GetParam().answer);
    std::vector<std::string> texts;
    const ListingEnd end =
        ListUntilEnd(mm, pump, std::chrono::milliseconds(100), [&](const ListedEntry& e) {
            texts.push_back(e.msg);
            // What comes later is on its way once the answer has begun.
            if (texts.size() == 1)
                for (const auto& piece : GetParam().later) port.Arrive(piece);
        });
    EXPECT_EQ(end, GetParam().end);
    EXPECT_EQ(texts, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Listing,
    ::testing::Values(
        ListingCase{"OkEndsIt",
                    {std::string(kHeader1) + "one\r\n", "\r\nOK\r\n"},
                    {std::string(kHeader2) + "late\r\n"},
                    {"one"},
                    ListingEnd::Ok},
        ListingCase{"EntriesInOneReadWithTheOk",
                    {std::string(kHeader1) + "one\r\n" + kHeader2 + "two\r\n\r\nOK\r\n"},
                    {},
                    {"one", "two"},
                    ListingEnd::Ok},
        ListingCase{
            "TextOkIsAnEntry",
            {std::string(kHeader1) + "OK\r\n", std::string(kHeader2) + "two\r\n", "\r\nOK\r\n"},
            {},
            {"OK", "two"},
            ListingEnd::Ok},
        ListingCase{"StatusLinesDoNotEndIt",
                    {std::string(kHeader1) + "one\r\n", "\r\n+CREG: 1\r\n",
                     "\r\n+CMTI: \"SM\",3\r\n", std::string(kHeader2) + "two\r\n", "\r\nOK\r\n"},
                    {},
                    {"one", "two"},
                    ListingEnd::Ok},
        ListingCase{
            "UnreadableEntryLosesNoOther",
            {"+CMGL: x,\"REC READ\"\r\nbad\r\n" + std::string(kHeader2) + "two\r\n\r\nOK\r\n"},
            {},
            {"two"},
            ListingEnd::Ok},
        ListingCase{"ErrorEndsIt", {"\r\n+CMS ERROR: 500\r\n"}, {}, {}, ListingEnd::Refused},
        ListingCase{"NoFinalResultEndsByQuiet",
                    {std::string(kHeader1) + "one\r\n", std::string(kHeader2) + "two\r\n"},
                    {},
                    {"one", "two"},
                    ListingEnd::Quiet}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingOnAClosedPort, IsNotAsked) {
    auto owned = std::make_unique<ScriptedSerialPort>();
    ScriptedPump pump(*owned);
    Telvara mm(std::move(owned), pump);
    EXPECT_EQ(ListUntilEnd(mm, pump, std::chrono::milliseconds(100), [](const ListedEntry&) {}),
              ListingEnd::NotAsked);
}

}  // namespace
