#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <optional>
#include <vector>

// The bars that stand for one signal strength reading (0 to 31, 99 when unknown), in pixels
// of the 25 x 17 meter.
struct SignalBars {
    QColor colour;
    std::vector<QRect> boxes;
};
SignalBars SignalBarsFor(int strength);

// The signal meter: paints the bars of the last reading, so they survive being covered.
class SignalMeter : public QWidget {
public:
    explicit SignalMeter(QWidget* parent = nullptr);

    void ShowReading(int strength);
    void Clear();
    std::optional<int> Reading() const { return strength_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> strength_;
};
