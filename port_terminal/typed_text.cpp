/*
 * Turns typed text and the chosen line ending into bytes for the modem.
 */
#include "typed_text.h"

#include <QList>

std::string ModemBytes(const QString& typed) {
    std::string bytes;
    // Whole code points, not UTF-16 halves: U+1F600 goes out as the four bytes F0 9F 98 80.
    for (const char32_t code : typed.toUcs4()) {
        if (code <= 0xFF)
            bytes += static_cast<char>(code);
        else
            bytes += QString::fromUcs4(&code, 1).toUtf8().toStdString();
    }
    return bytes;
}

std::string LineEndingBytes(LineEnding ending) {
    switch (ending) {
        case LineEnding::CrLf:
            return "\r\n";
        case LineEnding::Lf:
            return "\n";
        case LineEnding::Cr:
            break;
    }
    return "\r";
}
