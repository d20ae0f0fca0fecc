#pragma once

#include <QString>
#include <string>

// The three ways the Create window sends a message.
enum class SendChoice { Text, Hex7, Hex8 };

// Characters the message box holds for the choice.
int MessageLimit(SendChoice choice);

// A typed message made ready for the driver, or why it cannot go out as typed.
struct OutgoingMessage {
    std::string number;  // the destination without its dashes
    std::string body;    // code page 437 for "Text", the hex digits otherwise
    QString refusal;     // the warning to show; empty when the message can be sent
};

// Checks the typed destination and message for the choice and converts them; nothing of a
// refused message is fit to send.
OutgoingMessage PrepareOutgoing(SendChoice choice, const QString& typedTo,
                                const QString& typedText);
