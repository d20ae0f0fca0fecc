#pragma once

#include <QString>

class QWidget;

inline const QString kApplicationTitle = QStringLiteral("Telvara Demo Application");

// A modal box with the warning icon, one OK button and the program's title.
void ShowWarning(QWidget* parent, const QString& text);
// The same without an icon.
void ShowInformation(QWidget* parent, const QString& text);
