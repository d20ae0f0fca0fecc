#pragma once

#include <QWidget>

// Places and sizes of the windows are kept in twips, 15 to a pixel.
constexpr int TwipsToPixels(int twips) {
    return twips / 15;
}

inline void PlaceInTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                        TwipsToPixels(height));
}

// The windows' text at the size their places were laid out for.
inline void UseFormFont(QWidget* window) {
    QFont font = window->font();
    font.setPointSize(8);
    font.setStretch(QFont::Condensed);  // near the width of the classic 8-point face
    window->setFont(font);
}
