// The picture stored with the sender's window: a 22 x 19 two-colour BMP of a smiling face.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <array>
#include <string>

#include "main_form.h"
#include "window_test_support.h"

namespace {

using BriscaSend::MainForm;

// Row by row from the top; '#' is black (palette entry 0), '.' white (entry 1).
constexpr std::array<const char*, 19> kPixels = {
    "......................", "........######........", "......##......##......",
    "....##..........##....", "...#..............#...", "..#...#........#...#..",
    "..#..#.#......#.#..#..", ".#....#........#....#.", ".#........##........#.",
    ".#.......####.......#.", ".#..................#.", ".#..................#.",
    "..#....#......#....#..", "..#.....######.....#..", "...#..............#...",
    "....##..........##....", "......##......##......", "........######........",
    "......................",
};
constexpr int kWidth = 22;
constexpr int kRowBytes = 4;  // 22 bits, padded to a multiple of 32

// Puts the lowest byte first, as BMP files need: 138 in four bytes becomes 8A 00 00 00.
void PutLittleEndian(std::string& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The leftmost pixel is the highest bit of the first byte, and a set bit means white. The second
// row from the top, eight white, six black and eight white, becomes FF 03 FC 00; the last ten bits
// are padding and stay zero.
std::string PixelRow(const char* row) {
    std::string bytes(kRowBytes, '\0');
    for (int x = 0; x < kWidth; ++x)
        if (row[x] == '.')
            bytes[x / 8] = static_cast<char>(bytes[x / 8] | (0x80 >> (x % 8)));
    return bytes;
}

std::string ExpectedBitmap() {
    const unsigned pixelBytes = kRowBytes * kPixels.size();
    // File header, info header and a palette of two four-byte entries make 62; with 19 rows of 4
    // bytes the file comes to 138.
    const unsigned offset = 14 + 40 + 8;
    std::string bmp = "BM";
    PutLittleEndian(bmp, offset + pixelBytes, 4);
    PutLittleEndian(bmp, 0, 4);  // reserved
    PutLittleEndian(bmp, offset, 4);
    PutLittleEndian(bmp, 40, 4);  // BITMAPINFOHEADER
    PutLittleEndian(bmp, kWidth, 4);
    PutLittleEndian(bmp, kPixels.size(), 4);  // positive: rows stored bottom-up
    PutLittleEndian(bmp, 1, 2);               // planes
    PutLittleEndian(bmp, 1, 2);               // bits per pixel
    PutLittleEndian(bmp, 0, 4);               // no compression
    PutLittleEndian(bmp, pixelBytes, 4);
    PutLittleEndian(bmp, 0, 4);  // resolution not given
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 2, 4);  // colours used
    PutLittleEndian(bmp, 0, 4);
    // Each entry is blue, green, red and a zero byte. The length is given because the string
    // begins with a zero.
    bmp += std::string("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);  // black, white
    // Goes through the rows backwards because the positive height promises the bottom row first.
    for (auto row = kPixels.rbegin(); row != kPixels.rend(); ++row) bmp += PixelRow(*row);
    return bmp;
}

using StoredPicture = WindowTest;

TEST_F(StoredPicture, IsTheSmilingFaceIn138Bytes) {
    QFile stored(QStringLiteral(":/picture_sender/stored_picture.bmp"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    const std::string expected = ExpectedBitmap();
    // Checks the expected bytes before comparing, so a slip in building them isn't taken for a
    // wrong stored picture.
    ASSERT_EQ(expected.size(), 138u);
    EXPECT_EQ(std::string(bytes.constData(), bytes.size()), expected);
}

TEST_F(StoredPicture, IsShownByImage1StretchedAndNotFromTestBmp) {
    // Written before the form is built, so a form that loaded its picture from test.bmp would have
    // none to show.
    WriteFile(QStringLiteral("test.bmp"), "not a picture");
    MainForm form(FakePorts());
    ASSERT_FALSE(form.Image1->pixmap().isNull());
    EXPECT_EQ(form.Image1->pixmap().size(), QSize(22, 19));
    EXPECT_TRUE(form.Image1->hasScaledContents());
    const QImage shown = form.Image1->pixmap().toImage();
    // Coordinates count from zero, so this is the first '#' in the second string of kPixels.
    EXPECT_EQ(shown.pixelColor(8, 1), Qt::black);  // row 2, pixel 9
    EXPECT_EQ(shown.pixelColor(0, 0), Qt::white);
    EXPECT_EQ(ColoursShown(*form.Image1), (std::vector<std::string>{"#000000", "#ffffff"}));
}

}  // namespace
