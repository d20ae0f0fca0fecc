#include "clock.h"

#include <QLocale>

namespace {
std::function<QDateTime()>& NowOverride() {
    static std::function<QDateTime()> now;
    return now;
}

// The locale's long time format without the zone's name ("t", wherever the locale puts it): the
// general form of a date and time carries none. Brackets around the zone go with it.
QString WithoutZoneName(const QString& format) {
    QString kept;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            kept += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t')) ++i;
        if (kept.endsWith(QLatin1Char('(')) && i + 1 < format.size() &&
            format[i + 1] == QLatin1Char(')')) {
            kept.chop(1);
            ++i;
        }
    }
    return kept.simplified();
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
           locale.toString(time.time(), WithoutZoneName(locale.timeFormat(QLocale::LongFormat)));
}
