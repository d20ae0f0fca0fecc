#pragma once

// How GoogleTest prints Qt's strings in a failure: as text, not as a dump of their bytes.
// Every test built with Qt sees these (telvara_add_test ... QT), so each value is printed
// the same way in every file.

#include <QByteArray>
#include <QString>
#include <ostream>

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);
