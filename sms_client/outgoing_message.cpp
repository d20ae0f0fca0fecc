/*
 * Checks what was typed in the Create window and converts it for the driver. PrepareOutgoing
 * settles the destination first, then sends "Text" through PrepareText, which plans either a text
 * mode body or PDU parts, and the two hex choices through HexRefusal. Every way out is an
 * OutgoingMessage, and a filled refusal marks one that must not be sent. The remaining functions
 * give the window its limit, count and warning from the same part sizes.
 */
#include "outgoing_message.h"

#include "reference_setting.h"
#include "send_plan.h"
#include "sms/hex_text.h"
#include "sms/text_parts.h"
#include "submission_checks.h"
// (Qt after the driver's headers)
#include <QLocale>

namespace {

// The reason must not be empty, since an empty refusal means the message can be sent.
OutgoingMessage Refused(const QString& why) {
    return {{}, {}, why, false, {}};
}

// An empty result means no objection. The digits are checked before the length, so "4G6" is told
// about its G and "4F6" about its odd count.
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

// The length is checked before PlanSend is handed TakeConcatenationReference: each call of that
// stores a new last reference, and a text that is too long should not use one up.
OutgoingMessage PrepareText(const std::string& number, const QString& typedText) {
    if (!FitsTextChoice(typedText))
        return Refused(QStringLiteral("The message is longer than %1 parts.").arg(kMostTextParts));
    auto plan = PlanSend(number, typedText.toStdString(), TakeConcatenationReference);
    if (!plan)
        return Refused(QStringLiteral("The message cannot be sent: %1.")
                           .arg(QString::fromStdString(plan.error)));
    if (plan->textMode)
        return {number, std::move(plan->cp437), {}, false, {}};
    // In PDU mode the body stays empty and the parts carry the whole message.
    return {number, {}, {}, true, std::move(plan->parts.pdus)};
}

}  // namespace

// The hex limits count digits, two to a character or byte: 320 digits are 160 characters, 280 are
// 140 bytes.
int MessageLimit(SendChoice choice) {
    switch (choice) {
        case SendChoice::Text:
            return static_cast<int>(kMostTextParts * sms::kPartSeptets);
        case SendChoice::Hex7:
            return 320;
        case SendChoice::Hex8:
            return 280;
    }
    return 0;
}

bool FitsTextChoice(const QString& text) {
    const auto size = sms::MeasureText(text.toStdString());
    return size && size->parts <= kMostTextParts;
}

QString TextCount(const QString& text) {
    const auto size = sms::MeasureText(text.toStdString());
    if (!size)
        return {};
    return QStringLiteral("%1 / %2 \u00B7 %3 %4")
        .arg(size->units)
        .arg(size->capacity)
        .arg(size->parts)
        .arg(size->parts == 1 ? QStringLiteral("part") : QStringLiteral("parts"));
}

QString DidNotFitWarning(int characters) {
    // The English locale groups the thousands, giving "1,530" whatever the user's own locale is.
    return QStringLiteral(
               "%1 %2 did not fit: a message takes at most %3 parts (%4 characters of the GSM "
               "alphabet, %5 others).")
        .arg(characters)
        .arg(characters == 1 ? QStringLiteral("character") : QStringLiteral("characters"))
        .arg(kMostTextParts)
        .arg(QLocale(QLocale::English).toString(int(kMostTextParts * sms::kPartSeptets)))
        .arg(kMostTextParts * sms::kPartUcs2Units);
}

OutgoingMessage PrepareOutgoing(SendChoice choice, const QString& typedTo,
                                const QString& typedText) {
    // Only dashes are dropped, so 555-123-0002 becomes 5551230002; a space or bracket stays in for
    // IsDialString to judge.
    const std::string number = QString(typedTo).remove(QLatin1Char('-')).toStdString();
    if (number.empty())
        return Refused(QStringLiteral("To field must not be blank"));
    if (!IsDialString(number))
        return Refused(
            QStringLiteral("The To field must be a phone number: digits, with an "
                           "optional + in front."));
    // This stricter test is for 8-Bit Hex alone; the other choices need only a dial string.
    if (choice == SendChoice::Hex8 && !IsPduDestination(number))
        return Refused(QStringLiteral("8-Bit Hex needs a To number of exactly ten digits."));
    if (choice == SendChoice::Text)
        return PrepareText(number, typedText);
    const std::string digits = typedText.toStdString();
    const QString refusal = HexRefusal(choice, digits);
    if (!refusal.isEmpty())
        return Refused(refusal);
    // The digits go on as typed, not decoded.
    return {number, digits, {}, false, {}};
}
