/*
 * Maps a signal strength to coloured bars and paints them. ShowReading and Clear only store the
 * state and ask for a repaint; paintEvent works the bars out afresh from the stored reading, and
 * without one it paints nothing.
 */
#include "signal_meter.h"

#include <QPainter>
#include <array>

namespace {

constexpr int kNoSignal = 99;

struct Bar {
    int above;  // drawn when the strength is greater than this
    QRect box;  // both corners inclusive
};

// The limits are exclusive: strength 6 draws one bar, 7 two and 25 all five.
const std::array<Bar, 5> kBars = {{
    {0, QRect(QPoint(1, 13), QPoint(3, 16))},
    {6, QRect(QPoint(5, 10), QPoint(7, 16))},
    {12, QRect(QPoint(9, 7), QPoint(11, 16))},
    {18, QRect(QPoint(13, 4), QPoint(15, 16))},
    {24, QRect(QPoint(17, 1), QPoint(19, 16))},
}};

// One colour serves all the bars drawn: up to 6 red, 7 to 12 orange, from 13 green.
QColor BarColour(int strength) {
    if (strength > 12)
        return QColor(0, 255, 0);
    if (strength > 6)
        return QColor(255, 127, 0);
    return QColor(255, 0, 0);
}

}  // namespace

SignalBars SignalBarsFor(int strength) {
    SignalBars bars{BarColour(strength), {}};
    // Without this early return 99 would pass every limit and look like a full signal.
    if (strength == kNoSignal)
        return bars;
    for (const Bar& bar : kBars)
        if (strength > bar.above)
            bars.boxes.push_back(bar.box);
    return bars;
}

SignalMeter::SignalMeter(QWidget* parent) : QWidget(parent) {}

void SignalMeter::ShowReading(int strength) {
    strength_ = strength;
    update();
}

void SignalMeter::Clear() {
    strength_.reset();
    update();
}

void SignalMeter::paintEvent(QPaintEvent*) {
    if (!strength_)
        return;
    QPainter painter(this);
    const SignalBars bars = SignalBarsFor(*strength_);
    for (const QRect& box : bars.boxes) painter.fillRect(box, bars.colour);
}
