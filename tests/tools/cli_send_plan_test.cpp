// How telvara send chooses between text mode and PDU mode, and what it refuses.
#include <gtest/gtest.h>

#include "cli_send_plan.h"

namespace {

// Runs numbers and texts through PlanSend and checks the plan or the refusal that comes back. A
// plan holds the PDU parts even when text mode is chosen, so alphabet and part count can be
// checked in both modes. The tables sit on the edges where the choice flips: one character too
// many, or one that a character set lacks. Two further tests look inside a plan, at its code page
// 437 bytes and at its decoded PDUs.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct PlanCase {
    const char* name;
    std::string text;
    bool textMode;
    sms::Alphabet alphabet;
    std::size_t parts;
};

class SendPlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SendPlanTable, ChoosesModeAlphabetAndParts) {
    const auto plan = PlanSend("+4712345678", GetParam().text, 9);
    ASSERT_TRUE(plan) << plan.error;
    EXPECT_EQ(plan->textMode, GetParam().textMode);
    EXPECT_EQ(plan->parts.alphabet, GetParam().alphabet);
    EXPECT_EQ(plan->parts.pdus.size(), GetParam().parts);
}

using enum sms::Alphabet;

// A single message holds 160 septets or 70 UCS2 units, a joined part 153 or 67. "{" takes two
// septets, so 80 fill one message and 81 need 162. The 70 emoji are 140 units; as 67 is odd, a
// part takes 33 whole pairs, giving 66, 66 and 8 units. Ctrl-Z would end the input in text mode,
// and its literal is split because "b" would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, SendPlanTable,
    ::testing::Values(PlanCase{"Plain", "Hello", true, Gsm7, 1},
                      PlanCase{"Empty", "", true, Gsm7, 1},
                      PlanCase{"InBothTables", "Grüße, Åse", true, Gsm7, 1},
                      PlanCase{"FullSingle", std::string(160, 'a'), true, Gsm7, 1},
                      PlanCase{"OneSeptetTooMany", std::string(161, 'a'), false, Gsm7, 2},
                      PlanCase{"EscapePairsFill", Repeated("{", 80), true, Gsm7, 1},
                      PlanCase{"EscapePairOverTheEdge", Repeated("{", 81), false, Gsm7, 2},
                      PlanCase{"GsmButNotCodePage437", "5 €", false, Gsm7, 1},
                      PlanCase{"GreekCapitalsOfTheGsmTable", "ΔΛΠΨΞ", false, Gsm7, 1},
                      PlanCase{"LineBreak", "two\nlines", false, Gsm7, 1},
                      PlanCase{"CtrlZ",
                               "a\x1A"
                               "b",
                               false, Ucs2, 1},
                      PlanCase{"CodePage437ButNotGsm", "â", false, Ucs2, 1},
                      PlanCase{"Polish", "Zażółć", false, Ucs2, 1},
                      PlanCase{"FullUcs2Single", Repeated("ж", 70), false, Ucs2, 1},
                      PlanCase{"Ucs2OverTheEdge", Repeated("ж", 71), false, Ucs2, 2},
                      PlanCase{"SurrogatePairsNeverSplit", Repeated("😀", 70), false, Ucs2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendPlan, TextModeCarriesTheTextInCodePage437) {
    const auto plan = PlanSend("5551230002", "Grüße", 0);
    ASSERT_TRUE(plan);
    // ü and ß are one byte each here, two in UTF-8. The literal is split because "e" is a hex
    // digit too.
    EXPECT_EQ(plan->cp437,
              "Gr\x81\xE1"
              "e");
}

TEST(SendPlan, EveryPartHasTheReferenceAndTheDestination) {
    // 400 septets make parts of 153, 153 and 94.
    const auto plan = PlanSend("5551230002", std::string(400, 'x'), 201);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->parts.pdus.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Decoding the hex again checks what would go to the modem, not the planner's own fields.
        const auto submit = sms::DecodeSubmit(plan->parts.pdus[k].hex);
        ASSERT_TRUE(submit) << submit.error;
        // A number without "+" gets the national type.
        EXPECT_EQ(submit->destination, (sms::Address{"5551230002", sms::kNationalType}));
        ASSERT_TRUE(submit->userData.concatenation);
        EXPECT_EQ(submit->userData.concatenation->reference, 201);
        // Sequence numbers begin at 1, the loop at 0.
        EXPECT_EQ(submit->userData.concatenation->sequence, static_cast<int>(k + 1));
    }
}

struct RefusedCase {
    const char* name;
    std::string number;
    std::string text;
};

class SendPlanRefusals : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SendPlanRefusals, SayWhy) {
    const auto plan = PlanSend(GetParam().number, GetParam().text, 0);
    EXPECT_FALSE(plan);
    // The wording is left open; a refusal just has to give a reason.
    EXPECT_FALSE(plan.error.empty());
}

// 255 * 153 + 1 letters need a 256th part, more than the one-octet part count can hold. In NotUtf8
// the first byte announces a continuation byte, and "(" is not one.
INSTANTIATE_TEST_SUITE_P(
    Table, SendPlanRefusals,
    ::testing::Values(RefusedCase{"Dashes", "555-123", "Hi"}, RefusedCase{"PlusAlone", "+", "Hi"},
                      RefusedCase{"SemicolonAfterNumber", "5551230002;", "Hi"},
                      RefusedCase{"TwentyOneDigits", std::string(21, '5'), "Hi"},
                      RefusedCase{"NotUtf8", "5551230002", "\xC3("},
                      RefusedCase{"MoreThan255Parts", "5551230002",
                                  std::string(255 * 153 + 1, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
