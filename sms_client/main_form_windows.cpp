// Opening the Create and View windows from the main window.
#include <QTreeWidget>

#include "cp437.h"
#include "create_message_form.h"
#include "limited_text_box.h"
#include "main_form.h"
#include "modem_in_use.h"
#include "phone_number_format.h"
#include "view_message_form.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

// The modem's own number for display, empty when it does not report one.
QString OwnNumber(Telvara& modem) {
    std::string subscriber;
    modem.GetSubscriberNumber(subscriber);
    return FormatPhoneNumber(FromCp437(subscriber));
}

}  // namespace

void MainForm::OpenModal(QDialog& form) {
    if (Closing())
        return;
    openForm_ = &form;
    ShowModalForm(form);
    openForm_ = nullptr;
}

void MainForm::uxCreateButton_Click() {
    if (WaitingForModem() || NotConnected())
        return;
    const QString from = OwnNumber(*MM);
    CreateMessageForm form(*MM, this);
    connect(&form, &CreateMessageForm::ModemBusy, this, &MainForm::ShowWaitingForModem);
    form.uxFromValue->setText(from);
    OpenModal(form);
}

void MainForm::uxViewButton_Click() {
    const QTreeWidgetItem* row = SelectedRow();
    if (!row || WaitingForModem() || NotConnected())
        return;
    const auto index = static_cast<std::int16_t>(row->text(0).toInt());
    ViewMessageForm form(this);
    form.uxToValue->setText(OwnNumber(*MM));
    // The same message twice: readable text, then its body as hex digits. A failed reading
    // leaves its box empty; no result is reported.
    bool unread = false;
    std::string number, timestamp, text, hex;
    MM->SetCharacterSet("PCCP437");
    MM->ReadMessage(index, unread, number, timestamp, text);
    MM->SetCharacterSet("HEX");
    MM->ReadMessage(index, unread, number, timestamp, hex);
    form.uxFromValue->setText(FormatPhoneNumber(FromCp437(number)));
    form.uxSMS->setPlainText(FromCp437(text));
    form.uxSMSHex->setPlainText(FromCp437(hex));
    OpenModal(form);
}
