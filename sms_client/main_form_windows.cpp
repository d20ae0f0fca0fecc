// Opening the Create and View windows from the main window.
#include <QTreeWidget>

#include "cp437.h"
#include "create_message_form.h"
#include "limited_text_box.h"
#include "main_form.h"
#include "message_rows.h"
#include "pdu_mode_exchanges.h"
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
    const std::vector<int> parts = RowParts(*row);
    ViewMessageForm form(this);
    form.uxToValue->setText(OwnNumber(*MM));
    // The message twice: its parts read in PDU mode and joined for the text, then each part's
    // body as the HEX character set gives it. A failed reading leaves its box empty; no result
    // is reported.
    std::vector<sms::StoredPduEntry> entries;
    InPduMode(*MM, [&] {
        MM->SetCharacterSet("PCCP437");
        for (const int index : parts) {
            sms::StoredPduEntry entry{index, 0, {}};
            if (MM->ReadStoredPdu(static_cast<std::int16_t>(index), entry.status, entry.pdu))
                entries.push_back(std::move(entry));
        }
    });
    bool unread = false;
    std::string number, timestamp, hex;
    MM->SetCharacterSet("HEX");
    for (const int index : parts) {
        std::string partHex;
        if (MM->ReadMessage(static_cast<std::int16_t>(index), unread, number, timestamp, partHex))
            hex += partHex;
    }
    const sms::StoredMessages stored = sms::ReadStoredMessages(entries);
    QString from = FormatPhoneNumber(FromCp437(number));
    if (!stored.items.empty()) {
        const MessageRow message = RowOf(stored.items.front());
        form.uxSMS->setPlainText(VisibleOf(message.text));
        if (!message.sender.isEmpty() || number.empty())
            from = VisibleOf(message.sender);
    }
    form.uxFromValue->setText(from);
    form.uxSMSHex->setPlainText(FromCp437(hex));
    OpenModal(form);
}
