// The signal meter as drawn: its pixels read back from the widget.
#include <gtest/gtest.h>

#include <QImage>

#include "signal_meter.h"

namespace {

// Pixels are compared with these colours exactly, so a blended edge would not count as filled.
const QColor kRed(255, 0, 0);
const QColor kOrange(255, 127, 0);
const QColor kGreen(0, 255, 0);

// Left edge and top of each bar; all stand on row 16 and are three pixels wide.
struct BarPlace {
    int left;
    int top;
};
constexpr BarPlace kPlaces[] = {{1, 13}, {5, 10}, {9, 7}, {13, 4}, {17, 1}};

// grab() paints the widget without it being shown on a screen. The places above are image pixels,
// which match widget coordinates at a device pixel ratio of 1.
QImage Drawn(SignalMeter& meter) {
    return meter.grab().toImage();
}

bool BarFilled(const QImage& image, int bar, const QColor& colour) {
    const BarPlace place = kPlaces[bar];
    // Both ends are included: three columns, and the rows from the bar's top down to 16.
    for (int x = place.left; x <= place.left + 2; ++x)
        for (int y = place.top; y <= 16; ++y)
            if (image.pixelColor(x, y) != colour)
                return false;
    return true;
}

// The three colours differ, so a pixel is counted at most once.
int ColouredPixels(const QImage& image) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            for (const QColor& c : {kRed, kOrange, kGreen})
                if (image.pixelColor(x, y) == c)
                    ++count;
    return count;
}

struct Reading {
    int strength;
    int bars;
    QColor colour;
};

class SignalMeterTest : public ::testing::TestWithParam<Reading> {
protected:
    // 17 rows make row 16, where the bars stand, the last one.
    SignalMeterTest() { meter.resize(25, 17); }
    SignalMeter meter;
};

TEST_P(SignalMeterTest, DrawsFilledBarsUpToTheThreshold) {
    const Reading& r = GetParam();
    meter.ShowReading(r.strength);
    const QImage image = Drawn(meter);
    for (int bar = 0; bar < r.bars; ++bar) EXPECT_TRUE(BarFilled(image, bar, r.colour)) << bar;
    int expected = 0;
    // A bar from `top` to row 16 has 17 - top rows. Reading 13 fills three bars: 3 x (4 + 7 + 10)
    // = 63 pixels.
    for (int bar = 0; bar < r.bars; ++bar) expected += 3 * (17 - kPlaces[bar].top);
    // The bars are already known to be filled, so an equal count leaves no coloured pixel
    // elsewhere.
    EXPECT_EQ(ColouredPixels(image), expected) << "nothing drawn outside the bars";
}

// Each band is tried at its lowest and highest value, such as 7 and 12 for two bars; 0 and 99 both
// draw nothing.
INSTANTIATE_TEST_SUITE_P(Thresholds, SignalMeterTest,
                         ::testing::Values(Reading{99, 0, {}}, Reading{0, 0, {}},
                                           Reading{1, 1, kRed}, Reading{6, 1, kRed},
                                           Reading{7, 2, kOrange}, Reading{12, 2, kOrange},
                                           Reading{13, 3, kGreen}, Reading{18, 3, kGreen},
                                           Reading{19, 4, kGreen}, Reading{24, 4, kGreen},
                                           Reading{25, 5, kGreen}, Reading{31, 5, kGreen}));

TEST(SignalMeterPaintTest, RedrawsTheLastReadingAndClears) {
    SignalMeter meter;
    meter.resize(25, 17);
    meter.ShowReading(20);
    // Every grab paints afresh, as after the window was covered.
    EXPECT_TRUE(BarFilled(Drawn(meter), 3, kGreen));
    EXPECT_TRUE(BarFilled(Drawn(meter), 3, kGreen));
    meter.ShowReading(8);
    // A lower reading must also remove the bars of the one before: two bars are left, 12 + 21
    // pixels.
    EXPECT_EQ(ColouredPixels(Drawn(meter)), 3 * 4 + 3 * 7);
    meter.Clear();
    EXPECT_EQ(ColouredPixels(Drawn(meter)), 0);
}

}  // namespace
