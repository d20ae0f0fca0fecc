// The message service commands beside the driver: storages (AT+CPMS), the service centre
// (AT+CSCA) and USSD (AT+CUSD): cutting their answers, and their dialogue on a scripted modem.
#include "answer_fields.h"
#include "message_storage.h"
#include "service_centre.h"
#include "telvara_fixture.h"
#include "ussd.h"

namespace {

using Names = std::vector<std::string>;

// The three lists stand in the order of the roles in the line; an empty one means that the line
// did not mention that role.
struct ChoicesCase {
    const char* name;
    const char* line;
    Names read, write, receive;
};

class StorageChoicesLines : public ::testing::TestWithParam<ChoicesCase> {};

TEST_P(StorageChoicesLines, EachRolesNames) {
    const auto& c = GetParam();
    const auto choices = CutStorageChoices(c.line);
    ASSERT_TRUE(choices) << c.line;
    EXPECT_EQ(choices->Of(StorageRole::Read), c.read);
    EXPECT_EQ(choices->Of(StorageRole::Write), c.write);
    EXPECT_EQ(choices->Of(StorageRole::Receive), c.receive);
}

// An extra pair of parentheses around all the lists is looked through, and a bare name counts as a
// list of one. "BM" is kept here although IsStorageName refuses it: cutting reports what the modem
// offers, while the name check limits what may be sent.
const ChoicesCase kChoicesCases[] = {
    {"ThreeLists",
     "+CPMS: (\"SM\",\"ME\",\"SR\"),(\"SM\",\"ME\"),(\"SM\")\r\n",
     {"SM", "ME", "SR"},
     {"SM", "ME"},
     {"SM"}},
    {"NoBlanks", "+CPMS:(\"SM\"),(\"SM\"),(\"SM\")\r\n", {"SM"}, {"SM"}, {"SM"}},
    {"BlanksAfterCommas",
     "+CPMS: (\"ME\", \"SM\"), (\"ME\", \"SM\"), (\"ME\")\r\n",
     {"ME", "SM"},
     {"ME", "SM"},
     {"ME"}},
    {"InOneMorePairOfParentheses",
     "+CPMS: ((\"SM\",\"BM\",\"SR\"),(\"SM\"),(\"SM\"))\r\n",
     {"SM", "BM", "SR"},
     {"SM"},
     {"SM"}},
    {"OneRoleOnly", "+CPMS: (\"SM\",\"ME\")\r\n", {"SM", "ME"}, {}, {}},
    {"SingleNamesWithoutParentheses", "+CPMS: \"SM\",\"SM\",\"SM\"\r\n", {"SM"}, {"SM"}, {"SM"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StorageChoicesLines, ::testing::ValuesIn(kChoicesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Refused are an unclosed list, a line with nothing after the tag, the lines of other answers, and
// a fourth list, for which there is no role.
TEST(StorageLines, NotChoices) {
    for (const char* line : {"+CPMS: (\"SM\",\"ME\"\r\n", "+CPMS: \r\n", "+CSCA: \"1\",129\r\n",
                             "+CPMS: (\"SM\"),(\"SM\"),(\"SM\"),(\"SM\")\r\n", "OK\r\n"})
        EXPECT_FALSE(CutStorageChoices(line)) << line;
}

// Each role takes three fields: name, used, total. The third, with 30 of 30, is full; the first,
// with 3 of 30, is not. An incomplete triple, a count that is no number or a line without names
// refuses the whole line.
TEST(StorageLines, UseOfEachRole) {
    const auto uses = CutStorageUse("+CPMS: \"SM\",3,30,\"ME\",0,100,\"SM\",30,30\r\n");
    ASSERT_TRUE(uses);
    ASSERT_EQ(uses->size(), 3u);
    EXPECT_EQ((*uses)[1].name, "ME");
    EXPECT_EQ((*uses)[1].used, 0);
    EXPECT_EQ((*uses)[1].total, 100);
    EXPECT_FALSE((*uses)[0].Full());
    EXPECT_TRUE((*uses)[2].Full());
    // An older modem tells the first role alone.
    EXPECT_EQ(CutStorageUse("+CPMS: \"SM\", 1, 20\r\n")->size(), 1u);
    EXPECT_FALSE(CutStorageUse("+CPMS: \"SM\",1\r\n"));
    EXPECT_FALSE(CutStorageUse("+CPMS: \"SM\",x,20\r\n"));
    EXPECT_FALSE(CutStorageUse("+CPMS: 3,30,3,30,3,30\r\n"));
}

// After a choice the modem sends pairs of used and total without names, so the second pair, 0,100,
// belongs to the second role. An odd count of fields or a name among them is refused, which keeps
// this form apart from the one with names.
TEST(StorageLines, CountsAfterAChoice) {
    const auto counts = CutChosenCounts("+CPMS: 3,30,0,100,3,30\r\n");
    ASSERT_TRUE(counts);
    ASSERT_EQ(counts->size(), 3u);
    EXPECT_EQ((*counts)[1].total, 100);
    EXPECT_FALSE(CutChosenCounts("+CPMS: 3,30,0\r\n"));
    EXPECT_FALSE(CutChosenCounts("+CPMS: \"SM\",3,30\r\n"));
}

// Names are matched exactly, small letters included, since they go between quotes in a command.
// All() joins the three lists without repeats in order of first appearance: SM and SR from the
// first, then ME from the second.
TEST(StorageLines, Names) {
    for (const char* name : {"SM", "ME", "MT", "SR"}) EXPECT_TRUE(IsStorageName(name));
    for (const char* name : {"sm", "BM", "", "SM\"", "SM,ME"}) EXPECT_FALSE(IsStorageName(name));
    EXPECT_EQ(ChooseStoragesCommand({"ME"}), "AT+CPMS=\"ME\"");
    EXPECT_EQ(ChooseStoragesCommand({"SM", "SM", "ME"}), "AT+CPMS=\"SM\",\"SM\",\"ME\"");
    StorageChoices choices = *CutStorageChoices("+CPMS: (\"SM\",\"SR\"),(\"SM\",\"ME\"),(\"ME\")");
    EXPECT_EQ(choices.All(), (Names{"SM", "SR", "ME"}));
    EXPECT_TRUE(choices.Offers(StorageRole::Receive, "ME"));
    EXPECT_FALSE(choices.Offers(StorageRole::Receive, "SM"));
}

struct CentreCase {
    const char* name;
    const char* line;
    const char* number;
    int type;
};

class CentreLines : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentreLines, NumberAndType) {
    const auto centre = CutServiceCentre(GetParam().line);
    ASSERT_TRUE(centre) << GetParam().line;
    EXPECT_EQ(centre->text, GetParam().number);
    EXPECT_EQ(centre->type, GetParam().type);
}

// Type 145 marks an international number. The number and the type complete each other:
// 491710760000 with 145 gains its plus, and a plus without a type yields 145. An empty number is a
// valid answer, telling that no centre is set.
const CentreCase kCentreCases[] = {
    {"International", "+CSCA: \"+15550000000\",145\r\n", "+15550000000", 145},
    {"National", "+CSCA: \"0170760000\",129\r\n", "0170760000", 129},
    {"PlusLeftOutButTypeSaysInternational", "+CSCA: \"491710760000\",145\r\n", "+491710760000",
     145},
    {"NoType", "+CSCA:\"+15550000000\"\r\n", "+15550000000", 145},
    {"NoneSet", "+CSCA: \"\",129\r\n", "", 129},
};

INSTANTIATE_TEST_SUITE_P(Cases, CentreLines, ::testing::ValuesIn(kCentreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The number must be quoted and hold nothing that could not be dialled as one, and a third field
// is refused. This plain test can share its name with the parameterised suite, because that one
// runs as Cases/CentreLines.
TEST(CentreLines, NotACentre) {
    for (const char* line : {"+CSCA: 15550000000,145\r\n", "+CSCA: \"555;ATD1\",129\r\n",
                             "+CSCA: \"+1\",145,1\r\n", "+CPMS: \"+1\",145\r\n"})
        EXPECT_FALSE(CutServiceCentre(line)) << line;
    EXPECT_EQ(SetServiceCentreCommand({"+15550000000", 145}), "AT+CSCA=\"+15550000000\",145");
}

// An empty text means that the line carried a status alone. bytesAsHex is set when the text did
// not fit its claimed coding and is given as the hex of its raw bytes: "004" is no whole UCS-2
// unit, so its characters 0x30 0x30 0x34 become "303034". It stays false for "00FF" in coding 68,
// where the modem itself sent hex.
struct UssdCase {
    const char* name;
    const char* line;
    UssdStatus status;
    std::optional<std::string> text;
    bool bytesAsHex = false;
};

class UssdLines : public ::testing::TestWithParam<UssdCase> {};

TEST_P(UssdLines, StatusAndText) {
    const auto answer = CutUssdAnswer(GetParam().line);
    ASSERT_TRUE(answer) << GetParam().line;
    EXPECT_EQ(answer->status, GetParam().status);
    EXPECT_EQ(answer->text, GetParam().text);
    EXPECT_EQ(answer->bytesAsHex, GetParam().bytesAsHex);
}

// With coding 15 hex digits are unpacked only where that makes sense: "31D98C56B3DD1A" is seven
// octets, so eight septets, of which the last is a CR used as fill and dropped, leaving "1234567";
// "1234" and a phone number stay as they are. The closing quote is not simply the first one before
// a comma, as the menu text shows. Some literals are split or spell digits as \x35, because a hex
// escape would swallow a hex digit after it.
const UssdCase kUssdCases[] = {
    {"PlainGsm", "+CUSD: 0,\"Balance 5.00 EUR\",15\r\n", UssdStatus::Done, "Balance 5.00 EUR"},
    {"PlainGsmCharacterSetSigns", "+CUSD: 0,\"\x01\x35 \x02\x31\",15\r\n", UssdStatus::Done,
     "\xC2\xA3"
     "5 $1"},
    {"PackedSeptetsAsHex", "+CUSD: 0,\"C2303BEC1E974135170C062A56A5\",15\r\n", UssdStatus::Done,
     "Balance 5.00 EUR"},
    {"PackedWithCarriageReturnFill", "+CUSD: 0,\"31D98C56B3DD1A\",15\r\n", UssdStatus::Done,
     "1234567"},
    {"HexDigitsThatAreText", "+CUSD: 0,\"1234\",15\r\n", UssdStatus::Done, "1234"},
    {"DigitsOfANumber", "+CUSD: 0,\"491701234567\",15\r\n", UssdStatus::Done, "491701234567"},
    {"Ucs2", "+CUSD: 0,\"04110430043B0430043D044100200035002020BD\",72\r\n", UssdStatus::Done,
     "\xD0\x91\xD0\xB0\xD0\xBB\xD0\xB0\xD0\xBD\xD1\x81 5 \xE2\x82\xBD"},
    {"Ucs2WithLanguage", "+CUSD: 2,\"0041\",17\r\n", UssdStatus::EndedByNetwork, "A"},
    {"EightBitAsHex", "+CUSD: 0,\"00FF\",68\r\n", UssdStatus::Done, "00FF"},
    {"CommaAndQuoteInText", "+CUSD: 1,\"1. \"Top up\", 2. Exit\",15\r\n", UssdStatus::ReplyWanted,
     "1. \"Top up\", 2. Exit"},
    {"NoCoding", "+CUSD: 0,\"Hi\"\r\n", UssdStatus::Done, "Hi"},
    {"StatusAlone", "+CUSD: 4\r\n", UssdStatus::NotSupported, std::nullopt},
    {"NoBlank", "+CUSD:5\r\n", UssdStatus::TimedOut, std::nullopt},
    // Not the coding they claim: the bytes as hex digits, and said so.
    {"Ucs2WithoutHexDigits", "+CUSD: 0,\"Hi\x1B]0;x\x07\",72\r\n", UssdStatus::Done,
     "48691B5D303B7807", true},
    {"Ucs2OddHexDigits", "+CUSD: 0,\"004\",72\r\n", UssdStatus::Done, "303034", true},
    {"EightBitBytes", "+CUSD: 0,\"\xFF\x9B\",68\r\n", UssdStatus::Done, "FF9B", true},
    {"SevenBitNotUtf8", "+CUSD: 0,\"ab\xC3\",15\r\n", UssdStatus::Done, "6162C3", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, UssdLines, ::testing::ValuesIn(kUssdCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Status 6 lies beyond the known values, and 999 does not fit the single octet of a coding. A text
// without its closing quote is refused rather than cut short.
TEST(UssdLines, NotAnAnswer) {
    for (const char* line : {"+CUSD: 6\r\n", "+CUSD: x,\"a\",15\r\n", "+CUSD: 0,\"a\r\n",
                             "+CUSD: 0,\"a\",999\r\n", "+CUSS: 0\r\n"})
        EXPECT_FALSE(CutUssdAnswer(line)) << line;
}

// The code goes between quotes in the command, so a quote, a semicolon or even a trailing blank is
// refused, as are an empty code and one of 161 digits.
TEST(UssdCodes, DigitsStarAndHashOnly) {
    for (const char* code : {"*100#", "#100#", "*135*1#", "123"}) EXPECT_TRUE(IsUssdCode(code));
    for (const std::string& code : {std::string(), std::string("*100#\""), std::string("*1#;D1"),
                                    std::string("*100# "), std::string(161, '1')})
        EXPECT_FALSE(IsUssdCode(code)) << code;
    EXPECT_EQ(UssdCommand("*100#"), "AT+CUSD=1,\"*100#\",15");
}

// Commas inside quotes or parentheses do not split a field. The enclosing signs are removed and
// remembered in quoted and group, so callers can still tell "3" from 3. Unbalanced parentheses, or
// a quote in the middle of a bare field, refuse the whole line.
TEST(AnswerFieldsTest, QuotesAndGroups) {
    const auto fields = AnswerFields("+X: \"a,b\", (1,2) ,3\r\n", "+X:");
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 3u);
    EXPECT_EQ((*fields)[0].text, "a,b");
    EXPECT_TRUE((*fields)[0].quoted);
    EXPECT_TRUE((*fields)[1].group);
    EXPECT_EQ((*fields)[1].text, "1,2");
    EXPECT_EQ(NumberField((*fields)[2]), 3);
    EXPECT_FALSE(AnswerFields("+X: (1,2\r\n", "+X:"));
    EXPECT_FALSE(AnswerFields("+X: 1)\r\n", "+X:"));
    EXPECT_FALSE(AnswerFields("+X: a\"b\r\n", "+X:"));
    EXPECT_FALSE(AnswerFields("+Y: 1\r\n", "+X:"));
}

class StorageDialogue : public TelvaraTest {};

// The modem counts all three roles, but only one was chosen, so one entry comes back. Its name is
// taken from the request, as the answer has none.
TEST_F(StorageDialogue, ChoiceWithItsCounts) {
    Answer("AT+CPMS=\"ME\"", {"\r\n+CPMS: 0,100,3,30,3,30\r\n\r\nOK\r\n"});
    const auto counts = ChooseStorages(*driver, {"ME"});
    ASSERT_TRUE(counts);
    ASSERT_EQ(counts->size(), 1u);
    EXPECT_EQ(counts->front().name, "ME");
    EXPECT_EQ(counts->front().total, 100);
}

// An empty list means that the choice was taken but its counts are unknown; a refused choice gives
// an empty optional instead. Callers must keep the two apart.
TEST_F(StorageDialogue, ChoiceTakenWithOkAlone) {
    Answer("AT+CPMS=\"ME\"", {"\r\nOK\r\n"});
    const auto counts = ChooseStorages(*driver, {"ME"});
    ASSERT_TRUE(counts);
    EXPECT_TRUE(counts->empty());
}

TEST_F(StorageDialogue, RefusedChoice) {
    Answer("AT+CPMS=\"MT\"", {"\r\n+CMS ERROR: 302\r\n"});
    EXPECT_FALSE(ChooseStorages(*driver, {"MT"}));
    EXPECT_EQ(driver->LastExchangeEnd().finalResult, "+CMS ERROR: 302\r\n");
}

// The first name would silently choose two storages, the second would start another command, and
// the last list has more names than there are roles. Nothing may reach the port.
TEST_F(StorageDialogue, NamesThatWouldChangeTheCommandLineAreNotSent) {
    EXPECT_FALSE(ChooseStorages(*driver, {"SM\",\"ME"}));
    EXPECT_FALSE(ChooseStorages(*driver, {"SM\r\nAT+CMGD=1"}));
    EXPECT_FALSE(ChooseStorages(*driver, {"SM", "SM", "SM", "SM"}));
    EXPECT_EQ(port->written, kOpening + "");
}

TEST_F(StorageDialogue, QueriesOfChoicesAndUse) {
    Answer("AT+CPMS=?", {"\r\n+CPMS: (\"SM\",\"ME\"),(\"SM\"),(\"SM\")\r\n\r\nOK\r\n"});
    Answer("AT+CPMS?", {"\r\n+CPMS: \"SM\",1,30,\"SM\",1,30,\"SM\",1,30\r\n\r\nOK\r\n"});
    EXPECT_EQ(QueryStorageChoices(*driver)->All(), (Names{"SM", "ME"}));
    EXPECT_EQ(QueryStorageUse(*driver)->back().used, 1);
}

// Reading an unset centre succeeds with an empty number. The last set call is refused before
// writing, so the port shows just two commands.
TEST_F(StorageDialogue, ServiceCentreReadAndSet) {
    Answer("AT+CSCA?", {"\r\n+CSCA: \"\",129\r\n\r\nOK\r\n"});
    Answer("AT+CSCA=\"+15550000000\",145", {"\r\nOK\r\n"});
    EXPECT_EQ(QueryServiceCentre(*driver)->text, "");
    EXPECT_TRUE(SetServiceCentre(*driver, {"+15550000000", 145}));
    EXPECT_FALSE(SetServiceCentre(*driver, {"+1555\";D1", 145}));
    EXPECT_EQ(port->written, kOpening + "AT+CSCA?\rAT+CSCA=\"+15550000000\",145\r");
}

struct UssdDialogueCase {
    const char* name;
    std::vector<std::string> answer;  // pieces after AT+CUSD=1,"*100#",15
    bool taken;
    const char* line;
};

class UssdDialogue : public TelvaraTest, public ::testing::WithParamInterface<UssdDialogueCase> {};

// The text comes in a +CUSD line of its own, apart from the OK, so the exchange is complete only
// when both have come. The line is compared only on success, and the driver must be free again
// even after silence.
TEST_P(UssdDialogue, TakesTheNetworksAnswerBeforeOrAfterTheOk) {
    Answer("AT+CUSD=1,\"*100#\",15", GetParam().answer);
    std::string line;
    EXPECT_EQ(driver->SendUssd("*100#", line), GetParam().taken);
    if (GetParam().taken) {
        EXPECT_EQ(line, GetParam().line);
    }
    EXPECT_FALSE(driver->Busy());
}

// In the second row the answer arrives in the same read as the OK, so what follows the OK must not
// be thrown away. An OK without a +CUSD line is a failure, as the caller would have no text to
// show.
INSTANTIATE_TEST_SUITE_P(
    Table, UssdDialogue,
    ::testing::Values(UssdDialogueCase{"AfterTheOk",
                                       {"\r\nOK\r\n", "\r\n+CUSD: 0,\"Hi\",15\r\n"},
                                       true,
                                       "+CUSD: 0,\"Hi\",15\r\n"},
                      UssdDialogueCase{"AfterTheOkInOneRead",
                                       {"\r\nOK\r\n\r\n+CUSD: 0,\"Hi\",15\r\n"},
                                       true,
                                       "+CUSD: 0,\"Hi\",15\r\n"},
                      UssdDialogueCase{"BeforeTheOk",
                                       {"\r\n+CUSD: 2,\"Hi\",15\r\n\r\nOK\r\n"},
                                       true,
                                       "+CUSD: 2,\"Hi\",15\r\n"},
                      UssdDialogueCase{
                          "StatusLinesBetween",
                          {"\r\nOK\r\n", "\r\n+CREG: 1\r\n", "\r\n+CUSD: 0,\"Hi\",15\r\n"},
                          true,
                          "+CUSD: 0,\"Hi\",15\r\n"},
                      UssdDialogueCase{"Refused", {"\r\n+CME ERROR: 30\r\n"}, false, ""},
                      UssdDialogueCase{"OkButNoAnswer", {"\r\nOK\r\n"}, false, ""},
                      UssdDialogueCase{"NoAnswerAtAll", {}, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TelvaraTest, UssdCodeWithOtherSignsIsNotSent) {
    std::string line;
    EXPECT_FALSE(driver->SendUssd("*100#\";+CMGD=1", line));
    EXPECT_EQ(port->written, kOpening + "");
}

}  // namespace
