// The text coding: the GSM 7-bit alphabet and its extension table, UCS2, UTF-8 input.
#include <gtest/gtest.h>

#include <string>

#include "sms/hex_text.h"
#include "sms/gsm_alphabet.h"
#include "sms/ucs2.h"
#include "sms/utf8.h"

namespace {

// Runs text through the GSM 7-bit, UCS2 and UTF-8 conversions and compares the results with
// literal hex or text, with code points as the middle form in each direction. CodePoints and
// SeptetHex shorten that path for the parameterized suites, whose rows each carry a name that
// becomes the test name. Besides plain round trips the rows cover characters with no GSM form, odd
// escapes, lone surrogates and malformed UTF-8. CodePoints dereferences the result unchecked, so
// its input must be valid UTF-8; Utf8Input calls the converter directly to see refusals.
std::u32string CodePoints(std::string_view utf8) {
    return *sms::CodePointsOfUtf8(utf8);
}

// The septets of a text as hex, one byte a septet; "none" when a character has no form.
std::string SeptetHex(std::string_view utf8) {
    std::string septets;
    // The append fills septets before the hex is taken, so "€" gives 1B65. A std::string keeps the
    // zero byte of "@", whose septet is 00.
    return sms::AppendGsmSeptets(septets, CodePoints(utf8)) ? HexTextOfBytes(septets) : "none";
}

// The septets field is hex, or "none". That word is not hex, so BothWays then checks the writing
// direction alone.
struct AlphabetCase {
    const char* name;
    const char* text;
    const char* septets;
};

class GsmAlphabet : public ::testing::TestWithParam<AlphabetCase> {};

// The septets of the text, and the text of those septets.
TEST_P(GsmAlphabet, BothWays) {
    EXPECT_EQ(SeptetHex(GetParam().text), GetParam().septets);
    if (const auto septets = BytesOfHexText(GetParam().septets)) {
        EXPECT_EQ(sms::Utf8OfCodePoints(sms::TextOfGsmSeptets(*septets)), GetParam().text);
    }
}

// The Greek row steps from 10 to 12 because 11 is the underscore, and the accents skip 0A and 0D,
// the line breaks. Capital Ç is 09 while small ç has no form. Rows starting with 1B come from the
// extension table and take two septets a character.
const AlphabetCase kAlphabetCases[] = {
    {"Letters", "Hello", "48656C6C6F"},
    {"Digits", "0189", "30313839"},
    {"AtIsZero", "@", "00"},
    {"CurrencyAndSigns", "£$¥¤§", "010203245F"},
    {"GreekCapitals", "ΔΦΓΛΩΠΨΣΘΞ", "1012131415161718191A"},
    {"AccentsLowRows", "èéùìòÇØøÅå", "0405060708090B0C0E0F"},
    {"AccentsHighRows", "ÆæßÉ¡ÄÖÑÜ¿äöñüà", "1C1D1E1F405B5C5D5E607B7C7D7E7F"},
    {"Underscore", "_", "11"},
    {"LineBreaks", "a\nb\rc", "610A620D63"},
    {"Space", " ", "20"},
    {"Euro", "€", "1B65"},
    {"Brackets", "[]", "1B3C1B3E"},
    {"Braces", "{}", "1B281B29"},
    {"BackslashCaretTildeBar", "\\^~|", "1B2F1B141B3D1B40"},
    {"FormFeed", "\f", "1B0A"},
    {"ExtensionAmongPlain", "a€b", "611B6562"},
    {"CedillaSmallHasNoForm", "ç", "none"},
    {"BacktickHasNoForm", "`", "none"},
    {"TabHasNoForm", "a\tb", "none"},
    {"NoBreakSpaceHasNoForm", "\u00A0", "none"},
    {"EscapeCharacterHasNoForm", "\x1B", "none"},
    {"GreekSmallHasNoForm", "α", "none"},
    {"CyrillicHasNoForm", "Ж", "none"},
    {"EmojiHasNoForm", "😀", "none"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GsmAlphabet, ::testing::ValuesIn(kAlphabetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every septet of the default table, and every code of the extension table, reads as a
// character that is written back as the same septets.
TEST(GsmAlphabetTables, EveryCodeComesBack) {
    for (int s = 0; s < 128; ++s) {
        // The escape septet has no character of its own, so it cannot come back.
        if (s == sms::kGsmEscape)
            continue;
        const std::u32string text = sms::TextOfGsmSeptets(std::string(1, static_cast<char>(s)));
        ASSERT_EQ(text.size(), 1u);
        const sms::GsmForm form = sms::GsmFormOf(text[0]);
        EXPECT_EQ(form.count, 1) << "septet " << s;
        EXPECT_EQ(form.septets[0], s) << "septet " << s;
    }
    // The code 1B is left out: after an escape it reads as a space, which is written back as 20.
    for (const int code : {0x0A, 0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40, 0x65}) {
        const std::string pair{static_cast<char>(sms::kGsmEscape), static_cast<char>(code)};
        const std::u32string text = sms::TextOfGsmSeptets(pair);
        ASSERT_EQ(text.size(), 1u);
        const sms::GsmForm form = sms::GsmFormOf(text[0]);
        EXPECT_EQ(form.count, 2) << "code " << code;
        EXPECT_EQ(form.septets[1], code) << "code " << code;
    }
}

// These readings go one way: 1B41 reads as "A", but "A" is written as 41, so they cannot stand in
// the table that runs both ways.
struct ReadingCase {
    const char* name;
    const char* septets;
    const char* text;
};

class GsmReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(GsmReading, UnusualEscapes) {
    const auto septets = *BytesOfHexText(GetParam().septets);
    EXPECT_EQ(sms::Utf8OfCodePoints(sms::TextOfGsmSeptets(septets)), GetParam().text);
}

// In the last row C8 without its high bit is 48, "H".
const ReadingCase kReadingCases[] = {
    {"UnlistedCodeShowsTheDefaultCharacter", "1B41", "A"},
    {"EscapeEscapeShowsASpace", "611B1B62", "a b"},
    {"EscapeAtTheEndShowsANoBreakSpace", "611B", "a\u00A0"},
    {"HighBitIgnored", "C8", "H"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GsmReading, ::testing::ValuesIn(kReadingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes are a C string, so a row cannot hold a zero byte inside its text.
struct Utf8Case {
    const char* name;
    const char* bytes;
    bool valid;
};

class Utf8Input : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Input, RefusesWhatIsNotUtf8) {
    const auto read = sms::CodePointsOfUtf8(GetParam().bytes);
    EXPECT_EQ(read.value.has_value(), GetParam().valid) << read.error;
    if (read)
        EXPECT_EQ(sms::Utf8OfCodePoints(*read), GetParam().bytes);
    else
        EXPECT_NE(read.error.find("UTF-8"), std::string::npos);
}

// The limits sit next to each other: F4 8F BF BF is U+10FFFF, F4 90 80 80 would be U+110000. C0 80
// spells zero in two bytes, E0 80 AF spells 2F in three, and ED A0 80 is the surrogate D800. E9
// opens a three-byte sequence that never comes.
const Utf8Case kUtf8Cases[] = {
    {"Ascii", "plain", true},
    {"TwoBytes", "é", true},
    {"ThreeBytes", "€", true},
    {"FourBytes", "😀", true},
    {"Highest", "\xF4\x8F\xBF\xBF", true},
    {"Overlong", "\xC0\x80", false},
    {"OverlongThree", "\xE0\x80\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"AboveUnicode", "\xF4\x90\x80\x80", false},
    {"CutShort", "ab\xE2\x82", false},
    {"StrayContinuation", "\x80", false},
    {"LatinOne", "caf\xE9", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Input, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// For U+1F600, take away 10000 to get F600: its upper ten bits, 3D, added to D800 give D83D, and
// its lower ten, 200, added to DC00 give DE00.
TEST(Ucs2, BeyondTheBasicPlaneAsSurrogatePairs) {
    EXPECT_EQ(HexTextOfBytes(sms::Ucs2OctetsOf(CodePoints("aЖ€"))), "0061041620AC");
    EXPECT_EQ(HexTextOfBytes(sms::Ucs2OctetsOf(CodePoints("😀"))), "D83DDE00");
    EXPECT_EQ(HexTextOfBytes(sms::Ucs2OctetsOf(CodePoints("\U0010FFFF"))), "DBFFDFFF");
    EXPECT_EQ(sms::Ucs2UnitsOf(U'😀'), 2);
    EXPECT_EQ(sms::Ucs2UnitsOf(U'Ж'), 1);
}

struct Ucs2ReadingCase {
    const char* name;
    const char* octets;
    const char* text;
};

class Ucs2Reading : public ::testing::TestWithParam<Ucs2ReadingCase> {};

TEST_P(Ucs2Reading, TextOfOctets) {
    const auto octets = *BytesOfHexText(GetParam().octets);
    EXPECT_EQ(sms::TextOfUcs2Octets(octets), CodePoints(GetParam().text));
}

// A lone surrogate costs one replacement character and leaves its neighbour alone: in D83D0041 the
// second unit is no low surrogate, so it is still read as "A". A single octet left at the end is
// replaced likewise.
const Ucs2ReadingCase kUcs2ReadingCases[] = {
    {"Cyrillic", "041F04400438043204350442", "Привет"},
    {"SurrogatePair", "D83DDE00", "😀"},
    {"HighestPair", "DBFFDFFF", "\U0010FFFF"},
    {"HighSurrogateAlone", "D83D0041", "\uFFFDA"},
    {"LowSurrogateAlone", "DE000041", "\uFFFDA"},
    {"HighSurrogateAtTheEnd", "0041D83D", "A\uFFFD"},
    {"OddLastOctet", "004100", "A\uFFFD"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Ucs2Reading, ::testing::ValuesIn(kUcs2ReadingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
