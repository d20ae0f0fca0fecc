/*
 * Sends a bitmap file from the working directory as the hex text of one message. A click on
 * Transfer first needs an idle modem and an open port. SendableHexText then turns the number and
 * the file into hex digits, or warns and gives nothing. Only after that does the handler take a
 * ModemWork and call the driver, and the outcome goes to the status line.
 */
#include "main_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "connection_texts.h"
#include "sms/hex_text.h"
#include "picture_file.h"
#include "place_control.h"
#include "submission_checks.h"

namespace BriscaSend {

namespace {

const QString kPictureFile = QStringLiteral("test.bmp");
const QString kStoredPicture = QStringLiteral(":/picture_sender/stored_picture.bmp");

const PictureFormPlaces kPlaces{
    .serialPortList = QRect(1440, 150, 1215, 315),
    .connectButton = QRect(2760, 120, 1215, 375),
    .disconnectButton = QRect(4080, 120, 1215, 375),
    .image = QRect(2040, 600, 8370, 7005),
};

}  // namespace

MainForm::MainForm(SerialPortFactory serialPorts, const PortChoiceSources& portChoices)
    : PictureMainForm(QStringLiteral("Brisca Send"), kPlaces, std::move(serialPorts), portChoices) {
    uxTransferButton = PlaceControl<QPushButton>(
        ClientArea(), "uxTransferButton", QRect(120, 600, 1215, 375), QStringLiteral("Transfer"));
    uxPhoneNumber =
        PlaceControl<QLineEdit>(ClientArea(), "uxPhoneNumber", QRect(120, 1080, 1695, 285),
                                QStringLiteral("To Phone Number"));
    Image1->setPixmap(QPixmap(kStoredPicture));
    connect(uxTransferButton, &QPushButton::clicked, this, &MainForm::uxTransferButton_Click);
    MainForm_Load();
}

// A call from the base constructor would not reach this override, as virtual calls there stay in
// the base. Any later call needs uxTransferButton to exist.
void MainForm::SetConnectionState(std::int16_t connected) {
    PictureMainForm::SetConnectionState(connected);
    uxTransferButton->setEnabled(connected != 0);
}

void MainForm::uxTransferButton_Click() {
    if (ModemWorkHeldOff()) {
        uxStatusBar->setText(QStringLiteral("Still waiting for the modem: transfer not started"));
        return;
    }
    if (!MM->PortOpen()) {
        uxStatusBar->setText(kNotConnected);
        return;
    }
    const std::string number = uxPhoneNumber->text().toStdString();
    const auto hexText = SendableHexText(number);
    // This tests the optional, not the text: an empty test.bmp still gives a value and goes on to
    // be sent.
    if (!hexText) {
        uxStatusBar->setText(QStringLiteral("Nothing sent"));
        return;
    }
    // Taken after the checks, so their warning boxes do not count as waiting for the modem.
    ModemWork work(*this);
    const QString to = QString::fromStdString(number);
    uxStatusBar->setText(QStringLiteral("Sending %1 to %2").arg(kPictureFile, to));
    const bool sent = MM->SendMessageTPDU(number, *hexText);
    if (sent)
        uxStatusBar->setText(QStringLiteral("Picture sent to %1").arg(to));
    else if (!MM->PortOpen())
        uxStatusBar->setText(QStringLiteral("Picture not sent to %1: %2").arg(to, kModemWentAway));
    else
        uxStatusBar->setText(QStringLiteral("Error sending the picture to %1").arg(to));
}

std::optional<std::string> MainForm::SendableHexText(const std::string& number) {
    // The number comes first: a bad one returns before ReadPictureFile, which would create a
    // missing test.bmp.
    if (!IsPduDestination(number)) {
        ShowWarning(QStringLiteral("The phone number must be ten digits. Nothing was sent."));
        return std::nullopt;
    }
    const PictureFile file = ReadPictureFile(kPictureFile, kMostUserDataOctets);
    switch (file.outcome) {
        case PictureFile::Outcome::Read:
            return HexTextOfBytes(file.bytes);
        case PictureFile::Outcome::TooLong:
            ShowWarning(QStringLiteral("%1 is %2 bytes long; one message carries at most %3 "
                                       "bytes. Nothing was sent.")
                            .arg(kPictureFile)
                            .arg(file.size)
                            .arg(kMostUserDataOctets));
            return std::nullopt;
        // Leaves the switch for the warning below, which shows the error text that ReadPictureFile
        // stored.
        case PictureFile::Outcome::Unreadable:
            break;
    }
    ShowWarning(
        QStringLiteral("Cannot read %1: %2. Nothing was sent.").arg(kPictureFile, file.error));
    return std::nullopt;
}

}  // namespace BriscaSend
