/*
 * Prints Qt strings as quoted, escaped text: both overloads run one byte loop, a QString after
 * conversion to UTF-8, so bytes from 0x80 up pass unchanged.
 */
#include "qt_printers.h"

#include <cstdio>

namespace {

// The text in double quotes, UTF-8, with line ends and other control characters escaped.
void PrintQuoted(const QByteArray& utf8, std::ostream* out) {
    *out << '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            *out << "\\r";
        else if (c == '\n')
            *out << "\\n";
        else if (c == '"' || c == '\\')
            *out << '\\' << c;
        else if (byte < 0x20 || byte == 0x7F) {
            // A backslash, x, two hex digits and the terminating null fill it exactly: byte 0x1B
            // gives \x1B.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            *out << escaped;
        } else
            *out << c;
    }
    *out << '"';
}

}  // namespace

void PrintTo(const QString& text, std::ostream* out) {
    PrintQuoted(text.toUtf8(), out);
}

void PrintTo(const QByteArray& bytes, std::ostream* out) {
    PrintQuoted(bytes, out);
}
