// Brisca Send and Brisca Receive when the modem fails in the middle of a transfer or a read:
// each fault ends in time, leaves the window connected with a status line that says what
// happened, and after Disconnect and Connect the next transfer goes out and the announced
// picture is still written to pic.bmp.
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include "fault_fixture.h"

#include "sms/hex_text.h"
#include "picture_receiver/main_form.h"
#include "picture_sender/main_form.h"
#include "qt_serial_port_control.h"

namespace {

const QString kPictureFile = QStringLiteral("test.bmp");
const QString kReceivedFile = QStringLiteral("pic.bmp");

// A small picture that fits into one message.
std::string SmallBitmap() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

struct PictureCase {
    Fault fault;
    int silentCommands;  // the operation's commands from the faulted one on
};
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << FaultName(c.fault);
}
std::string CaseName(const ::testing::TestParamInfo<PictureCase>& info) {
    return FaultName(info.param.fault);
}

// Disconnect and Connect through the window's own handlers.
void Reconnect(PictureMainForm& form) {
    // The user's click comes after the event loop has run: what the window wrote last has
    // gone out.
    QCoreApplication::processEvents();
    form.uxDisconnectButton->click();
    EXPECT_EQ(form.uxStatusBar->text(), "Disconnected from port 1");
    form.uxConnectButton->click();
    EXPECT_EQ(form.uxStatusBar->text(), "Connected to port 1");
}

// After a hang-up the window waits for the modem and opens the port again by itself; after
// other faults the user disconnects and connects.
void ComeBack(PictureMainForm& form, Fault fault) {
    if (fault != Fault::HangUp)
        return Reconnect(form);
    EXPECT_TRUE(form.uxConnectButton->isEnabled());
    EXPECT_FALSE(form.uxDisconnectButton->isEnabled());
    // It tries every 2 s; on a loaded machine the modem may be back only for a later try.
    EXPECT_TRUE(WaitUntil([&] { return form.uxStatusBar->text() == "Connected to port 1 again"; },
                          std::chrono::seconds(15)))
        << form.uxStatusBar->text().toStdString();
}

const QString kWentAway = QStringLiteral("The modem went away: waiting for it to come back");

void ExpectConnected(PictureMainForm& form) {
    EXPECT_FALSE(form.MM->Busy());
    EXPECT_FALSE(ProgramEventPump().InWait());
    EXPECT_FALSE(form.uxConnectButton->isEnabled());
    EXPECT_FALSE(form.uxSerialPortList->isEnabled());
    EXPECT_TRUE(form.uxDisconnectButton->isEnabled());
}

// Brisca Send: AT (the driver's own) and ATE0 on Connect; then AT+CMGF=0, AT+CMGS (faulted)
// and AT+CMGF=1.
constexpr int kSendFaultAt = 4;

class SenderFaults : public FaultTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    void SetUp() override {
        Start(FaultAt(GetParam().fault, kSendFaultAt, GetParam().silentCommands));
        if (HasFatalFailure())
            return;
        std::ofstream(kPictureFile.toStdString(), std::ios::binary) << SmallBitmap();
        form = std::make_unique<BriscaSend::MainForm>();
        form->MM->SetDeadlines(ShortDeadlines());
        form->uxConnectButton->click();
        form->uxPhoneNumber->setText(QString::fromStdString(kOtherNumber));
    }
    std::unique_ptr<BriscaSend::MainForm> form;
};

TEST_P(SenderFaults, TransferFailsInTimeAndTheNextOneGoesOut) {
    const auto started = EventPump::Clock::now();
    form->uxTransferButton->click();
    EXPECT_LT(EventPump::Clock::now() - started, 5s);
    const bool hungUp = GetParam().fault == Fault::HangUp;
    EXPECT_EQ(form->uxStatusBar->text(),
              hungUp ? "Picture not sent to 5551230002: " + kWentAway
                     : QStringLiteral("Error sending the picture to 5551230002"));
    if (!hungUp)
        ExpectConnected(*form);
    EXPECT_EQ(form->uxTransferButton->isEnabled(), !hungUp);
    EXPECT_TRUE(boxes.empty()) << BoxTexts().join(", ").toStdString();

    ComeBack(*form, GetParam().fault);
    form->uxTransferButton->click();
    EXPECT_EQ(form->uxStatusBar->text(), "Picture sent to 5551230002");
    ExpectConnected(*form);
}

INSTANTIATE_TEST_SUITE_P(Transfer, SenderFaults,
                         ::testing::Values(PictureCase{Fault::Silent, 2},
                                           PictureCase{Fault::HangUp, 0}),
                         CaseName);

// Garbage lines, or a burst of the modem's own status lines (more than a queue holds), where
// the prompt belongs are no refusal: the prompt follows them.
class LinesBeforeThePrompt : public SenderFaults {};

TEST_P(LinesBeforeThePrompt, ThePictureGoesOut) {
    form->uxTransferButton->click();
    EXPECT_EQ(form->uxStatusBar->text(), "Picture sent to 5551230002");
    EXPECT_TRUE(boxes.empty()) << BoxTexts().join(", ").toStdString();
    ExpectConnected(*form);
}

INSTANTIATE_TEST_SUITE_P(Transfer, LinesBeforeThePrompt,
                         ::testing::Values(PictureCase{Fault::Garbage, 0},
                                           PictureCase{Fault::Burst, 0}),
                         CaseName);

// Brisca Receive. Before it starts, new-message indications are switched on (ATE0 and
// AT+CNMI, as a user would with a terminal, after the driver's AT); the window's Connect sends
// AT and ATE0; an announced message is read with AT+CSCS="HEX" and AT+CMGR (faulted).
constexpr int kAnnounceCommands = 3;
constexpr int kReadFaultAt = kAnnounceCommands + 4;

class ReceiverFaults : public FaultTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    void SetUp() override {
        Start(FaultAt(GetParam().fault, kReadFaultAt, GetParam().silentCommands));
        if (HasFatalFailure())
            return;
        {
            Telvara modem(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
            ASSERT_TRUE(modem.Connect(1) && modem.SetEcho(false) &&
                        modem.SetNewMessageIndication(1) && modem.Disconnect());
        }
        Phone();
        form = std::make_unique<BriscaReceive::MainForm>();
        form->MM->SetDeadlines(ShortDeadlines());
        form->uxConnectButton->click();
        ASSERT_EQ(form->uxStatusBar->text(), "Connected to port 1");
    }
    bool Idle() const { return !form->MM->Busy() && !ProgramEventPump().InWait(); }
    std::unique_ptr<BriscaReceive::MainForm> form;
};

TEST_P(ReceiverFaults, ReadFailsInTimeAndThePictureIsStillWritten) {
    const std::string picture = SmallBitmap();
    ASSERT_TRUE(Phone().SendData(HexTextOfBytes(picture)));
    ASSERT_TRUE(WaitUntil([&] { return Commands() >= kReadFaultAt && Idle(); }));
    const bool hungUp = GetParam().fault == Fault::HangUp;
    EXPECT_EQ(form->uxStatusBar->text(),
              hungUp ? kWentAway : QStringLiteral("Error reading message 1"));
    if (!hungUp)
        ExpectConnected(*form);
    EXPECT_TRUE(boxes.empty()) << BoxTexts().join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(kReceivedFile));

    ComeBack(*form, GetParam().fault);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }))
        << "the announced message is read once the modem answers again";
    EXPECT_EQ(BoxTexts(), QStringList{"Message Recieved"});
    EXPECT_EQ(ReadFile(kReceivedFile), picture);
    EXPECT_EQ(form->uxStatusBar->text(),
              QStringLiteral("Picture received: %1 bytes in pic.bmp").arg(picture.size()));
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(3, 2));
    ExpectConnected(*form);
}

// A modem that stops answering for good: the read is tried again a few times, then given up,
// so that the window does not keep the modem busy for ever. Three commands in a row without a
// word make the modem count as gone; the window opens the port again and goes on waiting.
class ReceiverGivesUp : public ReceiverFaults {};

TEST_P(ReceiverGivesUp, AfterAFewAttempts) {
    ASSERT_TRUE(Phone().SendData(HexTextOfBytes(SmallBitmap())));
    const auto reads = [&] {
        int n = 0;
        for (const auto& command : Sim().ReceivedCommands()) n += command.starts_with("AT+CMGR");
        return n;
    };
    // Reads (AT+CSCS, AT+CMGR each) and the modem gone twice on the way, opened again with AT
    // and ATE0 each time, which go unanswered too: AT+CMGR, AT+CSCS, AT+CMGR, gone; AT, ATE0,
    // AT+CSCS, gone; AT, ATE0.
    const int settled = kReadFaultAt + 7;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Commands() >= settled && Idle() &&
                   form->uxStatusBar->text() == "Connected to port 1 again";
        },
        15s))
        << Commands() << " " << form->uxStatusBar->text().toStdString();
    int ticks = 0;
    QObject::connect(&form->CheckMessagesTimer, &QTimer::timeout, [&] { ++ticks; });
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3 && Idle(); }));
    EXPECT_EQ(Commands(), settled);
    EXPECT_LE(reads(), 3);
    EXPECT_TRUE(boxes.empty());
    ExpectConnected(*form);
}

INSTANTIATE_TEST_SUITE_P(SilentForGood, ReceiverGivesUp,
                         ::testing::Values(PictureCase{Fault::Silent, 0}), CaseName);

INSTANTIATE_TEST_SUITE_P(Read, ReceiverFaults,
                         ::testing::Values(PictureCase{Fault::Silent, 1},
                                           PictureCase{Fault::HangUp, 0}),
                         CaseName);

// Garbage lines, or a burst of the modem's own status lines, before the read's answer are
// passed over: the announced picture is read at once.
class LinesBeforeTheAnswer : public ReceiverFaults {};

TEST_P(LinesBeforeTheAnswer, ThePictureIsWritten) {
    const std::string picture = SmallBitmap();
    ASSERT_TRUE(Phone().SendData(HexTextOfBytes(picture)));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), QStringList{"Message Recieved"});
    EXPECT_EQ(ReadFile(kReceivedFile), picture);
    ExpectConnected(*form);
}

INSTANTIATE_TEST_SUITE_P(Read, LinesBeforeTheAnswer,
                         ::testing::Values(PictureCase{Fault::Garbage, 0},
                                           PictureCase{Fault::Burst, 0}),
                         CaseName);

}  // namespace
