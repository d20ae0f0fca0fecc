#include "main_form.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "sms/hex_text.h"
#include "message_box.h"
#include "picture_file.h"

namespace BriscaReceive {

namespace {

const QString kPictureFile = QStringLiteral("pic.bmp");
const QString kProgramTitle = QStringLiteral("BriscaReceive");
constexpr int kCheckMessagesInterval = 100;  // ms
constexpr int kShownTextLength = 40;         // of a message that is not a picture
// Reads of one announced message before it is given up: enough to outlast a modem that
// missed an answer or a line that dropped, not so many that a message that is gone for good
// keeps the modem busy.
constexpr int kReadAttempts = 3;

const PictureFormPlaces kPlaces{
    .serialPortList = QRect(120, 150, 1215, 315),
    .connectButton = QRect(1440, 120, 1215, 375),
    .disconnectButton = QRect(2760, 120, 1215, 375),
    .image = QRect(1080, 600, 8415, 6975),
};

QString Shortened(const std::string& text) {
    const QString all = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return all.size() <= kShownTextLength ? all
                                          : all.left(kShownTextLength) + QStringLiteral("...");
}

QString ByteCount(std::size_t bytes) {
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

MainForm::MainForm(SerialPortFactory serialPorts, const PortChoiceSources& portChoices)
    : PictureMainForm(QStringLiteral("Brisca Receive"), kPlaces, std::move(serialPorts), portChoices) {
    CheckMessagesTimer.setObjectName(QStringLiteral("CheckMessagesTimer"));
    CheckMessagesTimer.setInterval(kCheckMessagesInterval);
    connect(&CheckMessagesTimer, &QTimer::timeout, this, &MainForm::CheckMessagesTimer_Timer);
    CheckMessagesTimer.start();
    MainForm_Load();
}

void MainForm::CheckMessagesTimer_Timer() {
    // A tick nested in a read, or in the box below, leaves the announcement queued; so does a
    // closed port (the line dropped), where nothing can be read until the next Connect.
    if (ModemWorkHeldOff() || !MM->PortOpen())
        return;
    UnreadMessage message;
    if (!TakeAnnouncement(message))
        return;
    ModemWork work(*this);
    MM->SetCharacterSet("HEX");
    bool unread = false;
    std::string number;
    std::string timestamp;
    std::string msg;
    if (!MM->ReadMessage(message.index, unread, number, timestamp, msg)) {
        // A modem that went away under the read has said so on the status line; the message is
        // read again once it is back.
        if (MM->PortOpen())
            uxStatusBar->setText(QStringLiteral("Error reading message %1").arg(message.index));
        // The announcement is gone from the driver: keep it, or the picture is lost.
        if (++message.attempts < kReadAttempts)
            unread_.push_front(message);
        return;
    }
    ShowMessageBox({this, QStringLiteral("Message Recieved"), MessageBoxIcon::None, kProgramTitle});
    SaveAndShowPicture(msg);
}

bool MainForm::TakeAnnouncement(UnreadMessage& message) {
    if (!unread_.empty()) {
        message = unread_.front();
        unread_.pop_front();
        return true;
    }
    return MM->CheckMessages(message.index);
}

void MainForm::SaveAndShowPicture(const std::string& text) {
    const auto bytes = BytesOfHexText(text);
    if (!bytes) {
        uxStatusBar->setText(
            QStringLiteral("A text message arrived, not a picture: \"%1\"").arg(Shortened(text)));
        return;
    }
    if (const auto error = OverwriteFileStart(kPictureFile, *bytes)) {
        ShowWarning(QStringLiteral("Cannot write %1: %2").arg(kPictureFile, *error));
        return;
    }
    ShowPicture(bytes->size());
}

void MainForm::ShowPicture(std::size_t bytes) {
    const QImage picture(kPictureFile);
    if (picture.isNull()) {
        Image1->clear();
        uxStatusBar->setText(QStringLiteral("%1 holds no picture: the message was %2 of data")
                                 .arg(kPictureFile, ByteCount(bytes)));
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
    uxStatusBar->setText(
        bytes == 0
            ? QStringLiteral("An empty message arrived: %1 is shown as it was").arg(kPictureFile)
            : QStringLiteral("Picture received: %1 in %2").arg(ByteCount(bytes), kPictureFile));
}

}  // namespace BriscaReceive
