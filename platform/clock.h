#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// The computer's clock as the windows use it, behind a seam so that tests can set the time.
QDateTime LocalNow();
void SetLocalNowForTesting(std::function<QDateTime()> now);  // empty: the real clock again

// "yy/MM/dd,hh:mm:ss", hours 00 to 23.
QString FormatModemClock(const QDateTime& time);
// The system's general form: short date, a blank, long time without the zone's name.
QString FormatGeneralDateTime(const QDateTime& time);
