#pragma once

#include <QString>
#include <string>
#include <vector>

#include "sms/pdu.h"

// The three ways the Create window sends a message.
enum class SendChoice { Text, Hex7, Hex8 };

// The most parts a "Text" message takes: 1,530 characters of the GSM alphabet, 670 others.
inline constexpr std::size_t kMostTextParts = 10;

// The most characters the message box holds for the choice; "Text" holds fewer when its
// characters need UCS2 (FitsTextChoice).
int MessageLimit(SendChoice choice);

// Whether the typed text fits the parts of one "Text" message.
bool FitsTextChoice(const QString& text);
// The count shown under a "Text" message, as a phone shows it: "62 / 160 · 1 part".
QString TextCount(const QString& text);
// The warning for typed or pasted characters that did not fit.
QString DidNotFitWarning(int characters);

// A typed message made ready for the driver, or why it cannot go out as typed.
struct OutgoingMessage {
    std::string number;  // the destination without its dashes
    std::string body;    // code page 437 for "Text" in text mode, the hex digits otherwise
    QString refusal;     // the warning to show; empty when the message can be sent
    bool pduMode = false;               // "Text" that text mode cannot carry as typed
    std::vector<sms::EncodedPdu> pdus;  // then its SMS-SUBMIT parts, one reference for all
};

// Checks the typed destination and message for the choice and converts them; nothing of a
// refused message is fit to send.
OutgoingMessage PrepareOutgoing(SendChoice choice, const QString& typedTo,
                                const QString& typedText);
