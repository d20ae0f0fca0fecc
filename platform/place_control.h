#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <type_traits>

#include "twips.h"

// Makes a control on `parent` under its code name, placed by a rectangle given in twips.
// Buttons, labels and text boxes get `caption` as their text.
template <typename Control>
Control* PlaceControl(QWidget* parent, const char* name, const QRect& twips,
                      const QString& caption = {}) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    if constexpr (requires { control->setText(caption); }) {
        if (!caption.isEmpty())
            control->setText(caption);
    }
    return control;
}
