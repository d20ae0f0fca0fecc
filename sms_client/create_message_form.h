#pragma once

#include <QDialog>

#include "outgoing_message.h"
#include "telvara.h"

class LimitedTextBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The compose-and-send window. It has no driver of its own: it sends through the main
// window's MM.
class CreateMessageForm : public QDialog {
    Q_OBJECT

public:
    explicit CreateMessageForm(Telvara& modem, QWidget* parent = nullptr);

    QLabel* uxFromLabel = nullptr;
    QLabel* uxFromValue = nullptr;
    QLabel* uxToLabel = nullptr;
    QLineEdit* uxToValue = nullptr;
    QRadioButton* uxText = nullptr;
    QRadioButton* uxHex7 = nullptr;
    QRadioButton* uxHex8 = nullptr;
    LimitedTextBox* uxSMS = nullptr;
    QPushButton* uxSendButton = nullptr;
    QLabel* uxCountLabel = nullptr;  // a "Text" message's size, as a phone counts it

Q_SIGNALS:
    // Send was pressed while the modem answers another command: nothing was sent.
    void ModemBusy();

public Q_SLOTS:
    void uxText_Click();
    void uxHex7_Click();
    void uxHex8_Click();
    void uxSendButton_Click();

private:
    void BuildControls();
    void WireHandlers();
    void LimitMessage(SendChoice choice);
    void ShowCount();
    void WarnDidNotFit(int characters);
    bool SelectedChoice(SendChoice& choice) const;
    enum class SendOutcome { Sent, CharacterSetFailed, SendFailed };
    SendOutcome Send(SendChoice choice, const OutgoingMessage& message);
    QString FailureText(const QString& failure) const;

    Telvara& MM;
};
