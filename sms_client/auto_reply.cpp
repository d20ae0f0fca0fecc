#include "auto_reply.h"

#include <QTextBoundaryFinder>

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

// The first `count` characters as a user counts them: an emoji, or a letter with its accents,
// is one, and never cut in half.
QString FirstCharacters(const QString& text, int count) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count && end >= 0 && end < text.size(); ++i) end = graphemes.toNextBoundary();
    return text.left(end < 0 ? text.size() : end);
}

}  // namespace

QString AutoReplyText(const QString& receivedText, const QDateTime& now) {
    return QStringLiteral("Message Received Successfully at ") +
           WithPlainBlanks(FormatGeneralDateTime(now)) + QStringLiteral(": ") +
           WithPlainBlanks(FirstCharacters(receivedText, kExcerptLength)) + QStringLiteral("...");
}
