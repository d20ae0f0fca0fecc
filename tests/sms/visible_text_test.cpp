// Text from outside made visible: what could drive a terminal or turn a line around is escaped.
#include <gtest/gtest.h>

#include <string>

#include "sms/visible_text.h"

namespace {

// The texts are std::string, not char pointers, because a case may hold a zero byte.
struct VisibleCase {
    const char* name;
    std::string text;
    std::string shown;
};

class VisibleText : public ::testing::TestWithParam<VisibleCase> {};

// With Doubled, a backslash already in the text comes out as two, so it can't be mistaken for the
// start of an escape.
TEST_P(VisibleText, EscapesWhatActs) {
    EXPECT_EQ(sms::VisibleText(GetParam().text, sms::Backslash::Doubled), GetParam().shown);
}

const VisibleCase kVisibleCases[] = {
    {"PlainStays", "Hello, Zażółć 😀", "Hello, Zażółć 😀"},
    {"LineBreaksAndTab", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
    {"EscapeSequence", "\x1B[2K\x1B]0;title\x07", "\\e[2K\\e]0;title\\x07"},
    {"NulAndBackspace", std::string("a\0b\b", 4), "a\\x00b\\x08"},
    {"Del", "a\x7F", "a\\x7f"},
    {"C1Csi",
     "\xC2\x9B"
     "2J",
     "\\u009b2J"},
    {"C1Range", "\xC2\x80\xC2\x9F\xC2\xA0", "\\u0080\\u009f\u00A0"},
    {"RightToLeftOverride", "abc\u202Edef", "abc\\u202edef"},
    {"OverridesAndIsolates", "\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
     "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
    {"NeighboursStay", "\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"},
    {"ByteOrderMarkStays", "\uFEFFx", "\uFEFFx"},
    {"LoneC1ByteIsNotUtf8",
     "a\x9B"
     "b",
     "a\\x9bb"},
    {"CutSequence", "x\xE2\x80", "x\\xe2\\x80"},
    {"Overlong", "\xC0\x9B", "\\xc0\\x9b"},
    {"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
    {"Backslash", "a\\eb", "a\\\\eb"},
};

INSTANTIATE_TEST_SUITE_P(Cases, VisibleText, ::testing::ValuesIn(kVisibleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// By default a backslash passes unchanged, so the four typed characters \x07 and a real 0x07 byte
// look the same in the output.
TEST(VisibleTextBackslash, KeptUnlessDoubled) {
    EXPECT_EQ(sms::VisibleText("C:\\x07\x07"), "C:\\x07\\x07");
}

// Whatever comes in, what goes out holds no control byte and no override, and is UTF-8.
TEST(VisibleTextBackslash, EveryByteValueComesOutInert) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // In the run of 256 values no lead byte is followed by a continuation byte, so valid sequences
    // for the overrides and a C1 control are added here.
    all += "\u202E\u2066\xC2\x85";
    const std::string shown = sms::VisibleText(all);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "byte " << int(byte);
    }
    EXPECT_EQ(shown.find("\u202E"), std::string::npos);
    // Both bytes of this control are above 0x7F, so the loop over single bytes would not notice
    // it.
    EXPECT_EQ(shown.find("\xC2\x85"), std::string::npos);
}

}  // namespace
