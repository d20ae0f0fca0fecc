// The picture receiver's window over a scripted modem.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "main_form.h"
#include "window_test_support.h"

namespace {

using BriscaReceive::MainForm;

const QString kPic = QStringLiteral("pic.bmp");

// A small two-colour bitmap file, as the sender's picture is. Made once: Qt's writer leaves
// the padding of the last row as it finds it.
std::string MakeBitmap() {
    QImage image(22, 19, QImage::Format_Mono);
    image.fill(1);
    // One pixel of index 0 among the ones of index 1 gives the picture both its colours, which the
    // display test looks for as black and white.
    image.setPixel(3, 4, 0);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // The size is passed because a bitmap holds zero bytes; built from the pointer alone, the
    // string would stop at the first of them.
    return std::string(data.constData(), data.size());
}

// Built on first use, so kSavedCases can call it while the program's globals are still being set
// up.
const std::string& BitmapBytes() {
    static const std::string bytes = MakeBitmap();
    return bytes;
}

// The index names the storage slot that the window then asks for: Announcement(3) leads to
// AT+CMGR=3, so a test pairs it with an answer for the same slot.
std::string Announcement(int index) {
    return "\r\n+CMTI: \"SM\"," + std::to_string(index) + "\r\n";
}

std::string ReadAnswer(const std::string& body) {
    return "\r\n+CMGR: \"REC UNREAD\",\"+15551234567\",,\"07/04/30,14:05:09-20\"\r\n" + body +
           "\r\n\r\nOK\r\n";
}

// The form is built over the fake port, and the answers to ATE0 and the HEX character set are in
// place before any test connects. Tests add the messages that the modem holds.
class ReceiverWindow : public WindowTest {
protected:
    ReceiverWindow() : form(FakePorts()) {
        AnswerOk("ATE0");
        AnswerOk("AT+CSCS=\"HEX\"");
        form.show();
    }

    // Clears the log of writes once the port is open, so a test compares only what goes out after
    // the connection was set up.
    void Connect() {
        form.uxConnectButton->click();
        ASSERT_TRUE(port->PortOpen());
        port->written.clear();
    }
    // The carriage return in the prefix makes the rule match one slot alone: without it the rule
    // for slot 3 would also answer AT+CMGR=30.
    void ModemHolds(int index, const std::string& body) {
        port->Answer("AT+CMGR=" + std::to_string(index) + "\r", {ReadAnswer(body)});
    }

    MainForm form;
};

TEST_F(ReceiverWindow, StartsDisconnectedWithTheTimerRunning) {
    EXPECT_EQ(form.windowTitle(), "Brisca Receive");
    EXPECT_EQ(form.uxSerialPortList->count(), 16);
    EXPECT_EQ(form.uxSerialPortList->currentText(), "COM1");
    EXPECT_TRUE(form.uxConnectButton->isEnabled());
    EXPECT_FALSE(form.uxDisconnectButton->isEnabled());
    EXPECT_EQ(form.uxStatusBar->text(), "");
    EXPECT_TRUE(form.Image1->pixmap().isNull());
    EXPECT_TRUE(form.CheckMessagesTimer.isActive());
    EXPECT_EQ(form.CheckMessagesTimer.interval(), 100);
    EXPECT_EQ(form.uxSerialPortList->geometry(), QRect(8, 10, 81, 21));
    EXPECT_EQ(form.uxConnectButton->geometry(), QRect(96, 8, 81, 25));
    EXPECT_EQ(form.Image1->geometry(), QRect(72, 40, 561, 465));
    EXPECT_EQ(form.centralWidget()->size(), QSize(704, 535));
}

TEST_F(ReceiverWindow, ConnectTurnsEchoOff) {
    form.uxConnectButton->click();
    EXPECT_EQ(form.uxStatusBar->text(), "Connected to port 1");
    EXPECT_EQ(port->written, "AT\rATE0\r");
    EXPECT_FALSE(form.uxConnectButton->isEnabled());
    EXPECT_TRUE(form.uxDisconnectButton->isEnabled());
}

TEST_F(ReceiverWindow, AnnouncedPictureIsReadAsHexSavedAndShown) {
    Connect();
    const std::string picture = BitmapBytes();
    ModemHolds(3, HexOf(picture));
    port->Arrive(Announcement(3));
    // The wait runs the event loop, which is what delivers the announcement and lets the window's
    // timer tick and find it.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
    // The HEX character set has to be chosen before the read, because the saved bytes are decoded
    // from the hex digits of the message text.
    EXPECT_EQ(port->written, "AT+CSCS=\"HEX\"\rAT+CMGR=3\r");
    EXPECT_EQ(boxes[0].text, "Message Recieved");
    EXPECT_EQ(boxes[0].icon, MessageBoxIcon::None);
    EXPECT_EQ(boxes[0].title, "BriscaReceive");
    EXPECT_EQ(ReadFile(kPic), picture);
    EXPECT_EQ(form.Image1->pixmap().size(), QSize(22, 19));
    EXPECT_TRUE(form.Image1->hasScaledContents());
    EXPECT_EQ(ColoursShown(*form.Image1), (std::vector<std::string>{"#000000", "#ffffff"}));
}

struct SavedCase {
    const char* name;
    std::optional<std::string> before;  // pic.bmp before the message; none: no file
    std::string text;                   // the message text as read under "HEX"
    std::optional<std::string> after;   // none: pic.bmp still absent
    QString statusPart;
};

class ReceiverSaves : public ReceiverWindow, public ::testing::WithParamInterface<SavedCase> {};

// Hands the text straight to the form, with no connection and no modem, so only the decoding, the
// file and the status line are tried. Cases without a file beforehand rely on the test starting
// with no pic.bmp in the folder.
TEST_P(ReceiverSaves, DecodedBytesFromTheFileStart) {
    const SavedCase& c = GetParam();
    if (c.before)
        WriteFile(kPic, *c.before);
    form.SaveAndShowPicture(c.text);
    EXPECT_EQ(QFile::exists(kPic), c.after.has_value());
    if (c.after) {
        EXPECT_EQ(ReadFile(kPic), *c.after);
    }
    EXPECT_TRUE(form.uxStatusBar->text().contains(c.statusPart))
        << form.uxStatusBar->text().toStdString();
}

// Longer than the bitmap, so that part of it is left over after a picture is written. It stands
// above kSavedCases because globals in one source file are set up in order, and the table uses it.
const std::string kOld(500, 'x');

// Text made up of hex digits alone counts as data, and any other character makes it a text
// message: "41" saves one byte, while "Hi 1234" saves nothing. In "ABC" the pair AB gives 0xAB and
// the lone C gives 0x0C. Writing starts at the front of the file and doesn't shorten it, so a
// 138-byte picture over 500 old bytes leaves the last 362 in place.
const SavedCase kSavedCases[] = {
    {"TwoPairs", std::nullopt, "424D", "\x42\x4D", "holds no picture"},
    {"LowerCaseLikeUpper", std::nullopt, "4d4D0aFf", "\x4D\x4D\x0A\xFF", "holds no picture"},
    {"OddLengthLastDigitAlone", std::nullopt, "ABC", "\xAB\x0C", "holds no picture"},
    {"EmptyTextKeepsTheFile", std::string("old"), "", "old", "holds no picture"},
    {"EmptyTextShowsTheOldPictureAgain", BitmapBytes(), "", BitmapBytes(),
     "An empty message arrived: pic.bmp is shown as it was"},
    {"ShorterPictureKeepsTheOldTail", kOld, HexOf(BitmapBytes()),
     BitmapBytes() + kOld.substr(BitmapBytes().size()), "Picture received"},
    {"TextMessageIsNotWritten", std::string("old"), "Hello, world", "old",
     "A text message arrived, not a picture: \"Hello, world\""},
    {"TextMessageWritesNoNewFile", std::nullopt, "Hi 1234", std::nullopt, "\"Hi 1234\""},
    {"FortyCharactersShownWhole", std::nullopt, "The train is late; see you at ten, Anna.",
     std::nullopt, "\"The train is late; see you at ten, Anna.\""},
    {"OneByteOfData", std::nullopt, "41", "\x41", "the message was 1 byte of data"},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ReceiverSaves, ::testing::ValuesIn(kSavedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiverWindow, DataThatIsNoPictureClearsTheOldPicture) {
    form.SaveAndShowPicture(HexOf(BitmapBytes()));
    ASSERT_FALSE(form.Image1->pixmap().isNull());
    // Saving keeps whatever lies beyond the new bytes, so the old file is removed to leave pic.bmp
    // with just the three bytes 0x41, 0x42 and 0x43.
    QFile::remove(kPic);
    form.SaveAndShowPicture("414243");
    EXPECT_TRUE(form.Image1->pixmap().isNull());
    EXPECT_EQ(form.uxStatusBar->text(),
              "pic.bmp holds no picture: the message was 3 bytes of data");
}

TEST_F(ReceiverWindow, PictureFileThatCannotBeWrittenIsWarnedAbout) {
    // A folder of that name makes opening the file for writing fail.
    ASSERT_TRUE(QDir().mkdir(kPic));
    form.SaveAndShowPicture("424D");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Cannot write pic.bmp")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(boxes[0].title, "Telvara Demo Application");
}

TEST_F(ReceiverWindow, FailedReadShowsOnTheStatusLineWithoutABox) {
    Connect();
    port->Answer("AT+CMGR=3\r", {"\r\n+CMS ERROR: 321\r\n"});
    port->Arrive(Announcement(3));
    // The status line still reads "Connected to port 1" until the read has failed, so its change
    // marks the end of the attempt.
    ASSERT_TRUE(WaitUntil([&] { return !form.uxStatusBar->text().startsWith("Connected"); }));
    EXPECT_EQ(form.uxStatusBar->text(), "Error reading message 3");
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFile::exists(kPic));
}

TEST_F(ReceiverWindow, TwoAnnouncementsTwoTicksTwoBoxes) {
    Connect();
    ModemHolds(3, "4142");
    ModemHolds(4, "43");
    // Both announcements arrive in a single piece, so the second is already known while the first
    // message is being handled and has to be kept for a later tick.
    port->Arrive(Announcement(3) + Announcement(4));
    std::size_t boxesAfterNestedTick = 0;
    whileBoxOpen = [&](const MessageBoxRequest&) {
        // A tick while the box is open must not start the next message inside this one.
        const std::size_t open = boxes.size();
        form.CheckMessagesTimer_Timer();
        // Keeps the larger result of the two boxes, so a nested box during either one would show
        // in the final check.
        boxesAfterNestedTick = std::max(boxesAfterNestedTick, boxes.size() - open);
    };
    // The first message saves "AB"; the second is the single byte "C" written over the front,
    // which leaves "CB". That content proves both the order and that the file wasn't shortened.
    ASSERT_TRUE(WaitUntil([&] { return boxes.size() == 2 && ReadFile(kPic) == "CB"; }));
    EXPECT_EQ(boxesAfterNestedTick, 0u);
    EXPECT_EQ(port->written, "AT+CSCS=\"HEX\"\rAT+CMGR=3\rAT+CSCS=\"HEX\"\rAT+CMGR=4\r");
}

TEST_F(ReceiverWindow, TickDuringAReadLeavesTheNextAnnouncementQueued) {
    Connect();
    ModemHolds(3, "4142");
    ModemHolds(4, "43");
    std::string writtenAfterNestedTick;
    port->onWritten = [&](const std::string& text) {
        if (text != "AT+CMGR=3\r")
            return;
        // Posted rather than called, so the tick runs inside the driver's wait for the answer. It
        // is queued before the answer's pieces, because the port calls onWritten first.
        QTimer::singleShot(0, &form, [&] {
            form.CheckMessagesTimer_Timer();
            writtenAfterNestedTick = port->written;
        });
    };
    port->Arrive(Announcement(3) + Announcement(4));
    ASSERT_TRUE(WaitUntil([&] { return boxes.size() == 2; }));
    // The log taken right after the nested tick ends with the read of slot 3: nothing for slot 4
    // was sent in the middle of that exchange.
    EXPECT_EQ(writtenAfterNestedTick, "AT+CSCS=\"HEX\"\rAT+CMGR=3\r");
    EXPECT_EQ(ReadFile(kPic), "CB");
}

TEST_F(ReceiverWindow, ExitDuringAReadEndsTheWaitThenTheWindow) {
    Connect();
    // Five minutes is far beyond what the test waits for, so a wait that ends in time was ended by
    // the exit and not by a deadline.
    form.MM->SetDeadlines({.command = std::chrono::minutes(5),
                           .prompt = std::chrono::minutes(5),
                           .report = std::chrono::minutes(5)});
    port->Answer("AT+CMGR=3\r", {});  // the modem never answers
    port->onWritten = [&](const std::string& text) {
        if (text == "AT+CMGR=3\r")
            QTimer::singleShot(0, &form, [&] { form.uxFileExitMenuItem->trigger(); });
    };
    port->Arrive(Announcement(3));
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    // The driver is released only after its wait has unwound, so it is checked once the window has
    // gone.
    EXPECT_FALSE(form.MM);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(QFile::exists(kPic));
}

}  // namespace
