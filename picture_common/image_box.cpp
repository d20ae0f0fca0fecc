/*
 * Paints the pixmap without QLabel's own painting, so a text or frame set on the box would not
 * show.
 */
#include "image_box.h"

#include <QPainter>

ImageBox::ImageBox(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
}

void ImageBox::paintEvent(QPaintEvent*) {
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(contentsRect(), picture);
}
