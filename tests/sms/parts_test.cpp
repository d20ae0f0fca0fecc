// Septet packing with fill bits, and the cutting of a text into the parts of a long message.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "sms/hex_text.h"
#include "sms/gsm_alphabet.h"
#include "sms/septets.h"
#include "sms/text_parts.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

// Packs septets into octets and cuts texts into parts, comparing the results with worked hex and
// with part sizes given in the tables. One GSM message holds 160 septets and a part of a longer
// one 153; for UCS2 it is 70 and 67 units, and the boundary rows sit on both sides of these
// limits. UnitsOfParts encodes each part's text again to count what it takes, so a cut in the
// wrong place shows even when the joined text is right. Repeated builds texts of characters that
// take several UTF-8 bytes.
std::string Repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(SeptetPacking, PublishedExample) {
    // "hellohello", as TS 23.038 6.1.2.1.1 packs it: nine octets for ten septets.
    EXPECT_EQ(HexTextOfBytes(sms::PackSeptets("hellohello")), "E8329BFD4697D9EC37");
    EXPECT_EQ(sms::UnpackSeptets(*BytesOfHexText("E8329BFD4697D9EC37"), 10), "hellohello");
}

// Eight septets are 56 bits, exactly seven octets, so no spare bits are left over; the ten septets
// above are 70 bits and leave two in the ninth octet.
TEST(SeptetPacking, EightSeptetsFillSevenOctets) {
    EXPECT_EQ(HexTextOfBytes(sms::PackSeptets("12345678")), "31D98C56B3DD70");
}

// The header octets include the octet that gives the header's length.
struct FillCase {
    const char* name;
    std::size_t headerOctets;
    std::size_t headerSeptets;
    int fillBits;
};

class FillBits : public ::testing::TestWithParam<FillCase> {};

// The header is rounded up to whole septets and the fill bits make up the difference. Six octets
// are 48 bits, seven septets are 49, so one bit is filled; twelve octets are 96 bits, fourteen
// septets 98, so two.
TEST_P(FillBits, FirstSeptetOnASeptetBoundary) {
    EXPECT_EQ(sms::HeaderSeptets(GetParam().headerOctets), GetParam().headerSeptets);
    EXPECT_EQ(sms::FillBitsAfter(GetParam().headerOctets), GetParam().fillBits);
}

const FillCase kFillCases[] = {
    {"EightBitReference", 6, 7, 1},    // 05 00 03 rr nn ss
    {"SixteenBitReference", 7, 8, 0},  // 06 08 04 rr rr nn ss
    {"LengthOctetAlone", 1, 2, 6},    {"FiveOctets", 5, 6, 2}, {"TwelveOctets", 12, 14, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, FillBits, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SeptetPacking, AfterFillBits) {
    // One fill bit: "h" shifted up by one, "i" in the next octet whole.
    EXPECT_EQ(HexTextOfBytes(sms::PackSeptets("hi", 1)), "D069");
    EXPECT_EQ(sms::UnpackSeptets(*BytesOfHexText("D069"), 2, 1), "hi");
}

TEST(SeptetPacking, EveryFillAndLengthComesBack) {
    std::string septets;
    for (int n = 0; n < 20; ++n) {
        // Seven values cover every possible fill, since a fill of seven would be a whole septet.
        for (int fill = 0; fill < 7; ++fill) {
            const std::string octets = sms::PackSeptets(septets, fill);
            // The size must cover the fill too: one septet after six fill bits is 13 bits, hence
            // two octets.
            EXPECT_EQ(octets.size(), sms::PackedOctets(septets.size(), fill));
            EXPECT_EQ(sms::UnpackSeptets(octets, septets.size(), fill), septets)
                << n << " septets after " << fill << " fill bits";
        }
        // Appended after the checks, so pass n works on n septets, starting with none. The mask
        // keeps each value in seven bits, as an eighth could not come back; the first two values
        // are 65 and 0A in hex.
        septets += static_cast<char>((n * 37 + 101) & 0x7F);
    }
}

// Three octets are 24 bits: enough for three septets, not for the 28 bits of four. In the second
// line one fill bit and two septets need 15 bits, and one octet is there.
TEST(SeptetPacking, TooFewOctetsAreRefused) {
    EXPECT_FALSE(sms::UnpackSeptets(*BytesOfHexText("E8329B"), 4));
    EXPECT_FALSE(sms::UnpackSeptets(*BytesOfHexText("D0"), 2, 1));
    EXPECT_TRUE(sms::UnpackSeptets(*BytesOfHexText("E8329B"), 3));
}

// The units (septets or UCS2 units) that each part takes.
std::vector<std::size_t> UnitsOfParts(const sms::TextParts& cut) {
    std::vector<std::size_t> units;
    for (const auto& part : cut.parts) {
        const auto codePoints = *sms::CodePointsOfUtf8(part.text);
        std::string septets;
        // Septets are made for GSM parts alone; a UCS2 part may hold characters with no GSM form,
        // which would fail the expectation.
        if (cut.alphabet == sms::Alphabet::Gsm7) {
            EXPECT_TRUE(sms::AppendGsmSeptets(septets, codePoints));
        }
        // Two octets make one UCS2 unit, and a surrogate pair counts as two units.
        units.push_back(cut.alphabet == sms::Alphabet::Gsm7
                            ? septets.size()
                            : sms::Ucs2OctetsOf(codePoints).size() / 2);
    }
    return units;
}

struct BoundaryCase {
    const char* name;
    std::string text;
    sms::Alphabet alphabet;
    std::vector<std::size_t> units;
};

class PartBoundaries : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(PartBoundaries, CutsWholeCharacters) {
    const auto& c = GetParam();
    const auto cut = sms::CutText(c.text, 0x2A);
    ASSERT_TRUE(cut) << cut.error;
    EXPECT_EQ(cut->alphabet, c.alphabet);
    EXPECT_EQ(UnitsOfParts(*cut), c.units);
    std::string joined;
    for (std::size_t i = 0; i < cut->parts.size(); ++i) {
        const auto& part = cut->parts[i];
        joined += part.text;
        EXPECT_EQ(part.alphabet, c.alphabet);
        // A single message carries no concatenation header, which is why it can use the full 160
        // septets or 70 units.
        if (cut->parts.size() == 1) {
            EXPECT_FALSE(part.concatenation);
        } else {
            // Parts are numbered from 1, and each repeats the reference and the total count.
            const sms::Concatenation expected{0x2A, static_cast<int>(cut->parts.size()),
                                              static_cast<int>(i + 1), false};
            EXPECT_EQ(part.concatenation, expected);
        }
    }
    EXPECT_EQ(joined, c.text);
}

using sms::Alphabet;

// Where a pair would straddle the limit, the part stays one short: 81 euro signs are 162 septets,
// and 153 is odd, so the first part takes 76 signs, 152 septets, leaving 10. Likewise 36 emoji are
// 72 units, cut as 66 and 6. One "ç" turns the whole text into UCS2, so 160 characters need three
// parts.
const BoundaryCase kBoundaryCases[] = {
    {"Empty", "", Alphabet::Gsm7, {0}},
    {"GsmFull", std::string(160, 'a'), Alphabet::Gsm7, {160}},
    {"GsmOneOver", std::string(161, 'a'), Alphabet::Gsm7, {153, 8}},
    {"GsmTwoFullParts", std::string(306, 'a'), Alphabet::Gsm7, {153, 153}},
    {"GsmThreeParts", std::string(307, 'a'), Alphabet::Gsm7, {153, 153, 1}},
    {"EscapePairsCountTwo", Repeated("€", 80), Alphabet::Gsm7, {160}},
    {"EscapePairOver", std::string(159, 'a') + "€", Alphabet::Gsm7, {153, 8}},
    {"EscapePairsInParts", Repeated("€", 81), Alphabet::Gsm7, {152, 10}},
    {"EscapePairNotSplit",
     std::string(152, 'a') + "€" + std::string(10, 'b'),
     Alphabet::Gsm7,
     {152, 12}},
    {"EscapePairEndsAPart",
     std::string(151, 'a') + "€" + std::string(10, 'b'),
     Alphabet::Gsm7,
     {153, 10}},
    {"Ucs2Full", Repeated("Ж", 70), Alphabet::Ucs2, {70}},
    {"Ucs2OneOver", Repeated("Ж", 71), Alphabet::Ucs2, {67, 4}},
    {"EmojiCountTwo", Repeated("😀", 35), Alphabet::Ucs2, {70}},
    {"EmojiInParts", Repeated("😀", 36), Alphabet::Ucs2, {66, 6}},
    {"SurrogatePairNotSplit",
     Repeated("Ж", 66) + "😀" + Repeated("Ж", 10),
     Alphabet::Ucs2,
     {66, 12}},
    {"SurrogatePairEndsAPart",
     Repeated("Ж", 65) + "😀" + Repeated("Ж", 10),
     Alphabet::Ucs2,
     {67, 10}},
    {"OneCharacterWithoutGsmForm", std::string(159, 'a') + "ç", Alphabet::Ucs2, {67, 67, 26}},
    {"GreekCapitalsStayGsm", Repeated("ΔΦΓΛΩΠΨΣΘΞ", 16), Alphabet::Gsm7, {160}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PartBoundaries, ::testing::ValuesIn(kBoundaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit is 153 * 255 = 39015 septets; one more letter would open part 256.
TEST(PartCount, TwoHundredFiftyFivePartsAndNoMore) {
    const auto most = sms::CutText(std::string(153 * 255, 'a'), 7);
    ASSERT_TRUE(most) << most.error;
    EXPECT_EQ(most->parts.size(), 255u);
    EXPECT_EQ(most->parts.back().concatenation->sequence, 255);

    const auto over = sms::CutText(std::string(153 * 255 + 1, 'a'), 7);
    EXPECT_FALSE(over);
    EXPECT_EQ(over.error, "the text needs 256 parts; a message has at most 255");
}

TEST(PartCount, ReferenceIsEightBits) {
    // The text is over 160 septets so that there is a concatenation to look at. Of the reference
    // 1FF the low eight bits, FF, are kept.
    const auto cut = sms::CutText(std::string(200, 'a'), 0x1FF);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->parts[0].concatenation->reference, 0xFF);
}

TEST(PartCount, TextThatIsNotUtf8IsRefused) {
    const auto cut = sms::CutText("caf\xE9", 0);
    EXPECT_FALSE(cut);
    EXPECT_NE(cut.error.find("UTF-8"), std::string::npos);
}

}  // namespace
