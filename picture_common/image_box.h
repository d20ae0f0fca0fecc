#pragma once

#include <QLabel>

// The picture box of both picture programs: it stretches its picture to its whole size, each
// pixel of the picture a sharp block. The pictures are a few dozen pixels of line drawing;
// smoothing would blur them into grey.
class ImageBox : public QLabel {
public:
    explicit ImageBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
