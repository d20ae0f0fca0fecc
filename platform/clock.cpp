#include "clock.h"

#include <QLocale>

namespace {
std::function<QDateTime()>& NowOverride() {
    static std::function<QDateTime()> now;
    return now;
}
}  // namespace

QDateTime LocalNow() {
    return NowOverride() ? NowOverride()() : QDateTime::currentDateTime();
}

void SetLocalNowForTesting(std::function<QDateTime()> now) {
    NowOverride() = std::move(now);
}

QString FormatModemClock(const QDateTime& time) {
    return time.toString(QStringLiteral("yy/MM/dd,HH:mm:ss"));
}

QString FormatGeneralDateTime(const QDateTime& time) {
    const QLocale locale;
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), QLocale::LongFormat);
}
