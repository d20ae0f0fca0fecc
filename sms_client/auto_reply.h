#pragma once

#include <QDateTime>
#include <QString>

// The automatic answer to a received message: when it came and the first ten characters of
// its text. Control characters of the text become blanks, so the excerpt cannot end or cancel
// the reply; the time is in the system's general form.
QString AutoReplyText(const QString& receivedText, const QDateTime& now);
