#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>

// Places and sizes of controls are given in twips: 15 twips to a pixel on a standard screen.
constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

constexpr QSize TwipsSize(int width, int height) {
    return QSize(TwipsToPixels(width), TwipsToPixels(height));
}

// The windows' text at the size their places were laid out for.
inline void UseFormFont(QWidget* window) {
    QFont font = window->font();
    font.setPointSize(8);
    font.setStretch(QFont::Condensed);  // near the width of the classic 8-point face
    window->setFont(font);
}
