// The table of +CMS ERROR and +CME ERROR codes.
#include <gtest/gtest.h>

#include <string>

#include "modem_error_codes.h"

namespace {

// Checks how a modem's error line is turned into a family, a code, a meaning, a hint and a
// temporary flag. Each row of the table goes through ParseModemError once and is compared field by
// field. The plain tests after it cover lines that must not parse, the text from Describe, the
// temporary flag, and the lookup by number alone. Number and family count together throughout, as
// one number can mean different things under +CMS and +CME.
struct ErrorCase {
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there.
    const char* name;
    const char* line;
    ErrorFamily family;
    // Empty when the line gives neither a number nor words found in the table.
    std::optional<int> code;
    const char* meaning;
    const char* hint;  // a part of the hint; empty for none
};

class ErrorLines : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorLines, CodeMeaningAndHint) {
    const auto& c = GetParam();
    const auto error = ParseModemError(c.line);
    // Stops here when nothing was parsed, because the lines below dereference the result.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->family, c.family);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->meaning, c.meaning);
    // An empty hint in the row is a claim of its own: the parsed hint must then be empty too.
    // Otherwise a matching part is enough, so the rest of the wording can change.
    if (*c.hint)
        EXPECT_NE(error->hint.find(c.hint), std::string::npos) << error->hint;
    else
        EXPECT_TRUE(error->hint.empty()) << error->hint;
}

constexpr auto Cms = ErrorFamily::Cms;
constexpr auto Cme = ErrorFamily::Cme;

// Words are looked up backwards to their number, whatever their case: "sim pin REQUIRED" gives 11
// and the table's own spelling. Under +CMS, "SIM PIN required" also finds 311, whose meaning
// starts with "(U)SIM". Words without an entry become the meaning themselves and leave the code
// empty.
const ErrorCase kErrorCases[] = {
    {"CentreUnknown", "+CMS ERROR: 330\r\n", Cms, 330, "SMSC address unknown",
     "telvara smsc --set NUMBER"},
    {"CentreUnknownInWords", "+CMS ERROR: SMSC address unknown\r\n", Cms, 330,
     "SMSC address unknown", "telvara smsc --set NUMBER"},
    {"UnknownErrorNoBlank", "+CMS ERROR:500", Cms, 500, "unknown error", "telvara smsc --set"},
    {"StorageFull", "+CMS ERROR: 322", Cms, 322, "memory full", "storage is full"},
    {"SimStorageFull", "+CMS ERROR: 208", Cms, 208, "(U)SIM SMS storage full", "storage is full"},
    {"InvalidPdu", "+CMS ERROR: 304", Cms, 304, "invalid PDU mode parameter", ""},
    {"NetworkCause", "+CMS ERROR: 42", Cms, 42, "congestion", ""},
    {"CmsPinInWordsWithoutU", "+CMS ERROR: SIM PIN required", Cms, 311, "(U)SIM PIN required",
     "telvara pin --enter"},
    {"MakersOwn", "+CMS ERROR: 530", Cms, 530, "an error of the modem's maker", ""},
    {"NoSim", "+CME ERROR: 10", Cme, 10, "SIM not inserted", "telvara pin"},
    {"PinRequired", "\r\n+CME ERROR: 11\r\n", Cme, 11, "SIM PIN required", "telvara pin --enter"},
    {"PinRequiredInWords", "+CME ERROR: SIM PIN required", Cme, 11, "SIM PIN required",
     "telvara pin --enter"},
    {"WordsInOtherCase", "+CME ERROR: sim pin REQUIRED", Cme, 11, "SIM PIN required",
     "telvara pin --enter"},
    {"PukRequired", "+CME ERROR: 12", Cme, 12, "SIM PUK required", "telvara pin"},
    {"SimFailure", "+CME ERROR: 13", Cme, 13, "SIM failure", "telvara pin"},
    {"SimBusy", "+CME ERROR: 14", Cme, 14, "SIM busy", "try again"},
    {"WrongPassword", "+CME ERROR: incorrect password", Cme, 16, "incorrect password", ""},
    {"NotSupported", "+CME ERROR: 4", Cme, 4, "operation not supported", ""},
    {"UnknownCode", "+CME ERROR: 999", Cme, 999, "unknown code", ""},
    {"NoCode", "+CME ERROR:\r\n", Cme, std::nullopt, "no code given", ""},
    {"WordsNotInTable", "+CME ERROR: Frobnicator jammed", Cme, std::nullopt, "Frobnicator jammed",
     ""},
    {"Plain", "ERROR\r\n", ErrorFamily::Plain, std::nullopt, "the modem gave no reason", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ErrorLines, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The match must cover the whole keyword: "ERRORS" and "+CMS ERRORS: 1" only begin like an error
// and give no value.
TEST(ErrorLines, OtherLinesAreNoErrors) {
    for (const char* line : {"OK\r\n", "+CMGS: 12\r\n", "", "ERRORS", "+CMS ERRORS: 1", "RING"})
        EXPECT_FALSE(ParseModemError(line)) << line;
}

TEST(ErrorLines, DescribedWithCodeAndMeaning) {
    EXPECT_EQ(ParseModemError("+CMS ERROR: 330")->Describe(),
              "+CMS ERROR: 330 (SMSC address unknown)");
    // The number found from the words is shown, though the modem never sent it; words without a
    // number stand alone, with no brackets.
    EXPECT_EQ(ParseModemError("+CME ERROR: SIM PIN required")->Describe(),
              "+CME ERROR: 11 (SIM PIN required)");
    EXPECT_EQ(ParseModemError("+CME ERROR: Frobnicator jammed")->Describe(),
              "+CME ERROR: Frobnicator jammed");
    EXPECT_EQ(ParseModemError("ERROR")->Describe(), "ERROR");
}

TEST(ErrorLines, TemporaryCausesAreThoseThatPass) {
    // Words count like their number, and the result is dereferenced unchecked, so each line listed
    // here must parse.
    for (const char* line :
         {"+CMS ERROR: 332", "+CMS ERROR: network timeout", "+CMS ERROR: 314", "+CMS ERROR: 500",
          "+CMS ERROR: 511", "+CMS ERROR: 42", "+CME ERROR: 14", "+CME ERROR: SIM busy"})
        EXPECT_TRUE(ParseModemError(line)->temporary) << line;
    // The family decides as well: 332 is temporary under +CMS but not under +CME. 511 is
    // temporary, its neighbour 512 is not.
    for (const char* line :
         {"+CMS ERROR: 330", "+CMS ERROR: 304", "+CMS ERROR: 322", "+CMS ERROR: 512",
          "+CMS ERROR: 1", "+CME ERROR: 11", "+CME ERROR: 332", "+CME ERROR:", "ERROR"})
        EXPECT_FALSE(ParseModemError(line)->temporary) << line;
}

TEST(ErrorCodes, MeaningByNumber) {
    EXPECT_EQ(MeaningOfErrorCode(ErrorFamily::Cms, 321), "invalid memory index");
    // 321 has a meaning under +CMS only, so a lookup that ignored the family would fail here.
    EXPECT_EQ(MeaningOfErrorCode(ErrorFamily::Cme, 321), "unknown code");
    EXPECT_EQ(MeaningOfErrorCode(ErrorFamily::Cme, 20), "memory full");
}

}  // namespace
