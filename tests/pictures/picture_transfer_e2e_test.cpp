// A picture goes from the sender on one simulated modem to the receiver on another.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "modem_sim_process.h"
#include "picture_receiver/main_form.h"
#include "picture_sender/main_form.h"
#include "qt_event_pump.h"
#include "qt_serial_port_control.h"
#include "telvara.h"
#include "window_test_support.h"

namespace {

constexpr int kSenderPort = 1;
constexpr int kReceiverPort = 2;
const std::string kReceiverNumber = "5550000002";
constexpr std::chrono::milliseconds kArrivalDeadline{20'000};

// The receiver relies on the modem announcing each stored message; set that up beforehand,
// as a user would with a terminal.
bool AnnounceNewMessages(int port) {
    Telvara modem(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
    return modem.Connect(static_cast<std::int16_t>(port)) && modem.SetEcho(false) &&
           modem.SetNewMessageIndication(1) && modem.Disconnect();
}

void ConnectOn(PictureMainForm& form, int port) {
    form.uxSerialPortList->setCurrentText(QStringLiteral("COM%1").arg(port));
    form.uxConnectButton->click();
    ASSERT_EQ(form.uxStatusBar->text(), QStringLiteral("Connected to port %1").arg(port));
}

struct TransferCase {
    const char* name;
    std::string tail;  // bytes after the stored picture in test.bmp
};

class PictureTransfer : public WindowTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(PictureTransfer, ArrivesByteForByte) {
    ModemSimNetwork network("5550000001", kReceiverNumber, kSenderPort, kReceiverPort);
    ASSERT_TRUE(network.Started()) << network.Error();
    ASSERT_TRUE(AnnounceNewMessages(kReceiverPort));
    const std::string stored = ReadFile(QStringLiteral(":/picture_sender/stored_picture.bmp"));
    ASSERT_EQ(stored.size(), 138u);
    const std::string picture = stored + GetParam().tail;
    WriteFile(QStringLiteral("test.bmp"), picture);

    BriscaReceive::MainForm receiver;
    ConnectOn(receiver, kReceiverPort);
    BriscaSend::MainForm sender;
    ConnectOn(sender, kSenderPort);
    sender.uxPhoneNumber->setText(QString::fromStdString(kReceiverNumber));
    sender.uxTransferButton->click();
    EXPECT_EQ(sender.uxStatusBar->text(), "Picture sent to 5550000002");

    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }, kArrivalDeadline));
    EXPECT_EQ(boxes[0].text, "Message Recieved");
    EXPECT_EQ(ReadFile(QStringLiteral("pic.bmp")), picture);
    EXPECT_EQ(receiver.Image1->pixmap().size(), QSize(22, 19));
    EXPECT_EQ(receiver.uxStatusBar->text(),
              QStringLiteral("Picture received: %1 bytes in pic.bmp").arg(picture.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTransfer,
    ::testing::Values(TransferCase{"StoredPicture", ""},
                      // 140 bytes, the most one message carries: a PDU of 152 octets.
                      TransferCase{"LargestMessage", std::string("\x00\xFF", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Brisca Receive waits for pictures for hours: the receiving simulator's process ends and
// starts again on the same link, and the window connects again by itself and goes on.
TEST_F(WindowTest, ReceiverWaitsForTheModemAndGoesOnReceiving) {
    ModemSimOptions announcing;
    // A profile that announces new messages from the start, as a real modem's stored one does:
    // the process that starts again has forgotten any AT+CNMI.
    announcing.profile = std::string(std::getenv("TELVARA_SOURCE_DIR")) +
                         "/tools/modem_sim/samples/announcing.profile";
    ModemSimNetwork network("5550000001", kReceiverNumber, kSenderPort, kReceiverPort, {},
                            announcing);
    ASSERT_TRUE(network.Started()) << network.Error();
    const std::string stored = ReadFile(QStringLiteral(":/picture_sender/stored_picture.bmp"));
    WriteFile(QStringLiteral("test.bmp"), stored);
    BriscaReceive::MainForm receiver;
    ConnectOn(receiver, kReceiverPort);

    network.Second().EndProcess();
    ASSERT_TRUE(WaitUntil([&] {
        return receiver.uxStatusBar->text() == "The modem went away: waiting for it to come back";
    }, std::chrono::seconds(2))) << receiver.uxStatusBar->text().toStdString();
    EXPECT_TRUE(receiver.uxConnectButton->isEnabled());
    EXPECT_FALSE(receiver.uxDisconnectButton->isEnabled());
    ASSERT_TRUE(network.Second().StartAgain()) << network.Second().Error();
    ASSERT_TRUE(WaitUntil([&] { return receiver.uxStatusBar->text() == "Connected to port 2 again"; },
                          std::chrono::seconds(5)))
        << receiver.uxStatusBar->text().toStdString();
    EXPECT_FALSE(receiver.uxConnectButton->isEnabled());
    EXPECT_TRUE(receiver.uxDisconnectButton->isEnabled());

    BriscaSend::MainForm sender;
    ConnectOn(sender, kSenderPort);
    sender.uxPhoneNumber->setText(QString::fromStdString(kReceiverNumber));
    sender.uxTransferButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }, kArrivalDeadline));
    EXPECT_EQ(boxes[0].text, "Message Recieved");
    EXPECT_EQ(ReadFile(QStringLiteral("pic.bmp")), stored);
}

}  // namespace
