/*
 * Places dashes by length alone: 15551230002 becomes 1-555-123-0002, but +15551230002 has twelve
 * characters with its plus and stays whole.
 */
#include "phone_number_format.h"

QString FormatPhoneNumber(const QString& number) {
    const QChar dash = QLatin1Char('-');
    switch (number.size()) {
        case 10:
            return number.mid(0, 3) + dash + number.mid(3, 3) + dash + number.mid(6, 4);
        case 11:
            return number.mid(0, 1) + dash + number.mid(1, 3) + dash + number.mid(4, 3) + dash +
                   number.mid(7, 4);
        default:
            return number;
    }
}
