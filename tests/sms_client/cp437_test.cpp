/*
 * Converts between code page 437 bytes and QString in both directions and checks that nothing is
 * lost on the way. Decoding gives a character for each of the 256 byte values; encoding can fail,
 * and then gives no bytes but names the character it could not map.
 */
#include <gtest/gtest.h>

#include "cp437.h"

namespace {

TEST(Cp437Test, BytesAboveAsciiAreTheirCharacters) {
    EXPECT_EQ(FromCp437("\x81\x84\xe1\x9c"), QString::fromUtf8("üäß£"));
    EXPECT_EQ(FromCp437("\xc9\xcd\xbb"), QString::fromUtf8("╔═╗"));
    EXPECT_EQ(FromCp437("Hello, 42"), "Hello, 42");
}

TEST(Cp437Test, EveryByteRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const QString text = FromCp437(all);
    EXPECT_EQ(text.size(), 256);
    const Cp437Encoding back = ToCp437(text);
    ASSERT_TRUE(back.bytes);
    EXPECT_EQ(*back.bytes, all);
}

TEST(Cp437Test, TextIsEncodedToItsBytes) {
    const Cp437Encoding encoded = ToCp437(QString::fromUtf8("Grüße £5"));
    ASSERT_TRUE(encoded.bytes);
    EXPECT_EQ(*encoded.bytes,
              "Gr\x81\xe1"
              "e \x9c"
              "5");
}

// The emoji takes two UTF-16 units in a QString, and unmappable must hold the whole pair.
TEST(Cp437Test, ACharacterOutsideTheCodePageIsNamedNotReplaced) {
    const Cp437Encoding euro = ToCp437(QString::fromUtf8("5 € only"));
    EXPECT_FALSE(euro.bytes);
    EXPECT_EQ(euro.unmappable, QString::fromUtf8("€"));
    const Cp437Encoding emoji = ToCp437(QString::fromUtf8("ok 😀"));
    EXPECT_FALSE(emoji.bytes);
    EXPECT_EQ(emoji.unmappable, QString::fromUtf8("😀"));
}

TEST(Cp437Test, EmptyTextIsEmptyBytes) {
    EXPECT_EQ(FromCp437(""), "");
    // Empty bytes are a success, distinct from the absent bytes of a failed encoding.
    EXPECT_EQ(ToCp437({}).bytes, std::string());
}

}  // namespace
