#include "outgoing_message.h"

#include "cp437.h"
#include "sms/hex_text.h"
#include "submission_checks.h"

namespace {

OutgoingMessage Refused(const QString& why) {
    return {{}, {}, why};
}

QString TextRefusal(const Cp437Encoding& encoded) {
    if (!encoded.bytes)
        return QStringLiteral(
                   "The message cannot be sent as text: the character \"%1\" has no "
                   "place in code page 437.")
            .arg(encoded.unmappable);
    if (!IsSendableText(*encoded.bytes))
        return QStringLiteral("The message cannot be sent as text: it holds Ctrl-Z or ESC.");
    return {};
}

QString HexRefusal(SendChoice choice, const std::string& digits) {
    if (!IsHexText(digits))
        return QStringLiteral("The message must hold hex digits only (0-9, A-F).");
    if (digits.size() % 2 == 0)
        return {};
    return choice == SendChoice::Hex8
               ? QStringLiteral("8-Bit Hex needs an even number of hex digits, two for each byte.")
               : QStringLiteral(
                     "7-Bit Hex needs an even number of hex digits, two for each character.");
}

}  // namespace

int MessageLimit(SendChoice choice) {
    switch (choice) {
        case SendChoice::Text:
            return 160;
        case SendChoice::Hex7:
            return 320;
        case SendChoice::Hex8:
            return 280;
    }
    return 0;
}

OutgoingMessage PrepareOutgoing(SendChoice choice, const QString& typedTo,
                                const QString& typedText) {
    const std::string number = QString(typedTo).remove(QLatin1Char('-')).toStdString();
    if (number.empty())
        return Refused(QStringLiteral("To field must not be blank"));
    if (!IsDialString(number))
        return Refused(
            QStringLiteral("The To field must be a phone number: digits, with an "
                           "optional + in front."));
    if (choice == SendChoice::Hex8 && !IsPduDestination(number))
        return Refused(QStringLiteral("8-Bit Hex needs a To number of exactly ten digits."));
    if (choice == SendChoice::Text) {
        const Cp437Encoding encoded = ToCp437(typedText);
        const QString refusal = TextRefusal(encoded);
        if (!refusal.isEmpty())
            return Refused(refusal);
        return {number, *encoded.bytes, {}};
    }
    const std::string digits = typedText.toStdString();
    const QString refusal = HexRefusal(choice, digits);
    if (!refusal.isEmpty())
        return Refused(refusal);
    return {number, digits, {}};
}
