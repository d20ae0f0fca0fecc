#include "auto_reply.h"

#include "clock.h"

namespace {

constexpr int kExcerptLength = 10;

// Every kind of blank as a plain one: some locales write the time with a narrow no-break
// space, which code page 437 cannot hold.
QString WithPlainBlanks(QString text) {
    for (QChar& c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

}  // namespace

QString AutoReplyText(const QString& receivedText, const QDateTime& now) {
    return QStringLiteral("Message Received Successfully at ") +
           WithPlainBlanks(FormatGeneralDateTime(now)) + QStringLiteral(": ") +
           WithPlainBlanks(receivedText.left(kExcerptLength)) + QStringLiteral("...");
}
