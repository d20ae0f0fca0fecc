#include "create_message_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "connection_texts.h"
#include "limited_text_box.h"
#include "modem_in_use.h"
#include "pdu_mode_exchanges.h"
#include "place_control.h"
#include "warnings.h"

CreateMessageForm::CreateMessageForm(Telvara& modem, QWidget* parent) : QDialog(parent), MM(modem) {
    BuildControls();
    WireHandlers();
    uxText->setChecked(true);  // runs its Click handler: the bound holds from the start
}

void CreateMessageForm::BuildControls() {
    setWindowTitle(tr("Create Message"));
    UseFormFont(this);
    // A fixed single border, neither minimise nor maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsSize(6135, 3960));
    uxFromLabel = PlaceControl<QLabel>(this, "uxFromLabel", {120, 120, 1095, 255}, tr("From:"));
    uxFromValue = PlaceControl<QLabel>(this, "uxFromValue", {1320, 120, 1335, 255});
    uxToLabel = PlaceControl<QLabel>(this, "uxToLabel", {120, 480, 1095, 255}, tr("To:"));
    uxToValue = PlaceControl<QLineEdit>(this, "uxToValue", {1320, 480, 1335, 285});
    uxText = PlaceControl<QRadioButton>(this, "uxText", {3120, 480, 735, 255}, tr("Text"));
    uxHex7 = PlaceControl<QRadioButton>(this, "uxHex7", {3960, 480, 975, 255}, tr("7-Bit Hex"));
    uxHex8 = PlaceControl<QRadioButton>(this, "uxHex8", {5040, 480, 975, 255}, tr("8-Bit Hex"));
    uxSMS = PlaceControl<LimitedTextBox>(this, "uxSMS", {120, 840, 5895, 2535});
    uxSendButton =
        PlaceControl<QPushButton>(this, "uxSendButton", {4800, 3480, 1215, 375}, tr("Send"));
    uxSendButton->setAutoDefault(false);
    // In the free space left of Send, so no other control moves.
    uxCountLabel = PlaceControl<QLabel>(this, "uxCountLabel", {120, 3540, 4560, 255});
}

void CreateMessageForm::WireHandlers() {
    // Like a click, selecting an option from code runs its handler too.
    const auto onSelect = [this](QRadioButton* option, void (CreateMessageForm::*handler)()) {
        connect(option, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                (this->*handler)();
        });
    };
    onSelect(uxText, &CreateMessageForm::uxText_Click);
    onSelect(uxHex7, &CreateMessageForm::uxHex7_Click);
    onSelect(uxHex8, &CreateMessageForm::uxHex8_Click);
    connect(uxSendButton, &QPushButton::clicked, this, &CreateMessageForm::uxSendButton_Click);
    connect(uxSMS, &QPlainTextEdit::textChanged, this, &CreateMessageForm::ShowCount);
    connect(uxSMS, &LimitedTextBox::Overflowed, this, &CreateMessageForm::WarnDidNotFit);
}

void CreateMessageForm::uxText_Click() {
    LimitMessage(SendChoice::Text);
}
void CreateMessageForm::uxHex7_Click() {
    LimitMessage(SendChoice::Hex7);
}
void CreateMessageForm::uxHex8_Click() {
    LimitMessage(SendChoice::Hex8);
}

void CreateMessageForm::LimitMessage(SendChoice choice) {
    // Whatever a hex choice holds fits a text; the cut of a text to a hex choice's limit is
    // the choice's own rule.
    if (choice == SendChoice::Text) {
        uxSMS->SetFit(FitsTextChoice);
    } else {
        const int limit = MessageLimit(choice);
        if (uxSMS->Text().size() > limit)
            uxSMS->setPlainText(uxSMS->Text().left(limit));
        uxSMS->SetMaxLength(limit);
    }
    ShowCount();
}

void CreateMessageForm::ShowCount() {
    uxCountLabel->setVisible(uxText->isChecked());
    uxCountLabel->setText(TextCount(uxSMS->Text()));
}

void CreateMessageForm::WarnDidNotFit(int characters) {
    // A text cut by a choice's limit is the choice's rule; typing and pasting are told.
    if (!uxText->isChecked())
        return;
    // Not from inside the text box's change: the box is modal.
    QTimer::singleShot(0, this, [this, characters] { ShowWarning(this, DidNotFitWarning(characters)); });
}

bool CreateMessageForm::SelectedChoice(SendChoice& choice) const {
    if (uxText->isChecked())
        choice = SendChoice::Text;
    else if (uxHex7->isChecked())
        choice = SendChoice::Hex7;
    else if (uxHex8->isChecked())
        choice = SendChoice::Hex8;
    else
        return false;
    return true;
}

// A modem that went away under the send is told as such, not as the step that found it gone.
QString CreateMessageForm::FailureText(const QString& failure) const {
    return MM.PortOpen() ? failure : kNotConnected;
}

void CreateMessageForm::uxSendButton_Click() {
    SendChoice choice{};
    if (!SelectedChoice(choice))
        return;
    if (ModemInUse(MM)) {
        Q_EMIT ModemBusy();
        return;
    }
    const OutgoingMessage message = PrepareOutgoing(choice, uxToValue->text(), uxSMS->Text());
    if (!message.refusal.isEmpty())
        return ShowWarning(this, message.refusal);
    if (!MM.PortOpen())
        return ShowWarning(this, kNotConnected);
    switch (Send(choice, message)) {
        case SendOutcome::Sent:
            return accept();
        case SendOutcome::CharacterSetFailed:
            return ShowWarning(this, FailureText(QStringLiteral("Error setting character set")));
        case SendOutcome::SendFailed:
            ShowWarning(this, FailureText(QStringLiteral("Error sending message")));
            // A failed text send keeps the window for another try; a hex one closes it anyway.
            if (choice != SendChoice::Text)
                reject();
            return;
    }
}

CreateMessageForm::SendOutcome CreateMessageForm::Send(SendChoice choice,
                                                       const OutgoingMessage& message) {
    bool sent = false;
    if (message.pduMode) {
        sent = SendSubmitPdus(MM, message.pdus);
    } else if (choice == SendChoice::Hex8) {
        sent = MM.SendMessageTPDU(message.number, message.body);
    } else {
        if (!MM.SetCharacterSet(choice == SendChoice::Text ? "PCCP437" : "HEX"))
            return SendOutcome::CharacterSetFailed;
        sent = MM.SendMessage(message.number, message.body);
    }
    return sent ? SendOutcome::Sent : SendOutcome::SendFailed;
}
