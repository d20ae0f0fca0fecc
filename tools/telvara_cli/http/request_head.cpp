/*
 * Looks over a request's head before Qt parses it, and gives a default `HeadCheck` both for a good
 * head and for one still incomplete; the caller finds the blank line itself to tell them apart.
 */
#include "request_head.h"

#include <QList>
#include <QUrl>

namespace {

constexpr qsizetype kMostHead = 16 * 1024;

bool Token(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    // `c <= ' '` catches bytes from 128 up where `char` is signed, `c >= 127` where it is not.
    for (const char c : text)
        if (c <= ' ' || c >= 127 || QByteArray("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    return true;
}

HeadCheck Bad(const QString& reason) {
    return {400, reason};
}

}  // namespace

HeadCheck CheckRequestHead(const QByteArray& data, qsizetype mostBody) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return data.size() > kMostHead ? HeadCheck{431, "the request's head is over 16 KiB"}
                                       : HeadCheck{};
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> start = lines.front().trimmed().split(' ');
    // Two spaces in a row give an empty fourth part, and so 400.
    if (start.size() != 3 || !Token(start[0]) || !start[2].startsWith("HTTP/1."))
        return Bad("the request line does not parse");
    const QUrl url = QUrl::fromEncoded(start[1], QUrl::StrictMode);
    if (!url.isValid() || !start[1].startsWith('/'))
        return Bad("the URL does not parse");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        // `colon` is -1 without one and 0 for an empty name; "Host : x" fails on the space.
        if (colon <= 0 || !Token(line.left(colon)))
            return Bad("a header does not parse: a name and a colon");
        if (line.left(colon).compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool number = false;
            const qlonglong length = line.mid(colon + 1).trimmed().toLongLong(&number);
            if (!number || length < 0)
                return Bad("Content-Length is not a number");
            // With 65536 allowed, 65537 is refused.
            if (length > mostBody)
                return {413, "the body holds more than 64 KiB"};
        }
    }
    return {};
}
