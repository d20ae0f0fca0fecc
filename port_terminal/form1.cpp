/*
 * Ties the window's controls to the serial port and to one log that takes received bytes, notes
 * and errors alike. Clicks and key presses become calls on MSComm1, run inside Trapped so that a
 * failure ends as a line in the log. Arrivals come back through MSComm1_OnComm, pass through view_
 * to become text and end in AppendShown, which also trims the log and copies to the log file. When
 * the device goes away, reconnection_ calls ReopenPort until the port is back or the user presses
 * Connect or Disconnect.
 */
#include "form1.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <stdexcept>

#include "clock.h"
#include "com_port_name.h"
#include "place_control.h"

namespace {

constexpr std::int16_t kPort = 4;
constexpr int kHighestComItem = 16;
constexpr int kEnter = 13;

// The clock handed to view_, giving for example "14:03:07.250".
std::string TimeOfDay() {
    return LocalNow().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
}

}  // namespace

Form1::Form1(SerialPortFactory serialPorts, const PortChoiceSources& portChoices)
    : MSComm1(serialPorts()), view_(TimeOfDay) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Sertalk - COM Port Test"));
    resize(TwipsSize(6615, 6015));
    // The controls come first: the menu items set tool tips on two of them, and filling the list
    // and wiring need them as well.
    MakeControls();
    MakeLogMenuItems();
    FillPortList(portChoices);
    WireEvents();
    SetUpSerialPort();
}

void Form1::MakeControls() {
    uxSerialPortList =
        PlaceControl<QComboBox>(this, "uxSerialPortList", QRect(120, 240, 1215, 315));
    uxSerialPortList->setEditable(true);  // a device's path may be typed
    uxConnectButton = PlaceControl<QPushButton>(
        this, "uxConnectButton", QRect(1440, 200, 1215, 400), QStringLiteral("Connect"));
    uxDisconnectButton = PlaceControl<QPushButton>(
        this, "uxDisconnectButton", QRect(2760, 200, 1215, 400), QStringLiteral("Disconnect"));
    uxDataToSend = PlaceControl<QLineEdit>(this, "uxDataToSend", QRect(120, 760, 5055, 320));
    uxSendButton = PlaceControl<QPushButton>(this, "uxSendButton", QRect(5280, 720, 1215, 400),
                                             QStringLiteral("Send"));
    uxSendWithoutCR = PlaceControl<QPushButton>(
        this, "uxSendWithoutCR", QRect(120, 1240, 1215, 400), QStringLiteral("Send w/o CR"));
    uxSendCR = PlaceControl<QPushButton>(this, "uxSendCR", QRect(1440, 1240, 1215, 400),
                                         QStringLiteral("Send CR"));
    uxSendCtrlZ = PlaceControl<QPushButton>(this, "uxSendCtrlZ", QRect(5280, 1240, 1215, 400),
                                            QStringLiteral("Send Ctrl-Z"));
    uxDataReceived =
        PlaceControl<QPlainTextEdit>(this, "uxDataReceived", QRect(120, 1800, 6375, 4095));
    uxDataReceived->setReadOnly(true);
    uxDataReceived->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    uxDataReceived->setUndoRedoEnabled(false);  // only ever appended to; no undo to keep
}

// COM4 first, as Connect opens it when nothing else is chosen, then the other COM items and
// the machine's serial devices that no COM item opens.
void Form1::FillPortList(const PortChoiceSources& sources) {
    uxSerialPortList->addItem(QStringLiteral("COM%1").arg(kPort));
    for (int n = 1; n <= kHighestComItem; ++n)
        if (n != kPort)
            uxSerialPortList->addItem(QStringLiteral("COM%1").arg(n));
    PortChoiceSources devices = sources;
    // Replaces the caller's value in the copy, so that the devices COM1 to COM16 already stand for
    // are not listed a second time.
    devices.highestComPort = kHighestComItem;
    for (const PortChoice& choice : PortChoices(devices)) {
        uxSerialPortList->addItem(QString::fromStdString(choice.name));
        // The item just added is the last one, hence count() - 1; its description shows as a tool
        // tip.
        uxSerialPortList->setItemData(uxSerialPortList->count() - 1,
                                      QString::fromStdString(choice.description),
                                      Qt::ToolTipRole);
    }
    uxSerialPortList->setCurrentIndex(0);
}

void Form1::WireEvents() {
    connect(uxConnectButton, &QPushButton::clicked, this, &Form1::uxConnectButton_Click);
    connect(uxDisconnectButton, &QPushButton::clicked, this, &Form1::uxDisconnectButton_Click);
    connect(uxSendButton, &QPushButton::clicked, this, &Form1::uxSendButton_Click);
    connect(uxSendWithoutCR, &QPushButton::clicked, this, &Form1::uxSendWithoutCR_Click);
    connect(uxSendCR, &QPushButton::clicked, this, &Form1::uxSendCR_Click);
    connect(uxSendCtrlZ, &QPushButton::clicked, this, &Form1::uxSendCtrlZ_Click);
    uxDataReceived->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(uxDataReceived, &QWidget::customContextMenuRequested, this, &Form1::ShowLogMenu);
    // The filter sees key presses before the box does, which lets it take some of them away.
    uxDataToSend->installEventFilter(this);
}

// The line settings belong to the window: 115200 8N1, no flow control, an event per arrival,
// all waiting text on each read.
void Form1::SetUpSerialPort() {
    // The port is still closed here, so these calls only prepare it; nothing is opened until
    // Connect.
    MSComm1->Settings("115200,N,8,1");
    MSComm1->Handshaking(0);
    MSComm1->InputLen(0);
    MSComm1->RThreshold(1);
    MSComm1->InputMode(0);
    MSComm1->OnComm([this] { MSComm1_OnComm(); });
    reconnection_.OnBack([this] { PortBack(); });
}

void Form1::uxConnectButton_Click() {
    reconnection_.Stop();  // the user's own Connect takes over
    // The steps run in order and the first failure ends them, so the "Connected" note appears only
    // after the port has really opened.
    Trapped([this] {
        SelectChosenPort();
        MSComm1->PortOpen(true);
        AppendNote("*** Connected to " + PortName() + " ***");
    });
}

void Form1::uxDisconnectButton_Click() {
    // Stopping first keeps a pending attempt from opening the port again after the user has closed
    // it.
    reconnection_.Stop();
    Trapped([this] {
        MSComm1->PortOpen(false);
        AppendNote("*** Disconnected from " + PortName() + " ***");
    });
}

void Form1::uxSendButton_Click() {
    SendTyped(LineEndingBytes(ChosenLineEnding()));
}

void Form1::uxDataToSend_KeyPress(int keyAscii) {
    if (keyAscii == kEnter)
        uxSendButton_Click();
}

void Form1::MSComm1_OnComm() {
    // This runs from a signal of the event loop, which is no place for an exception to escape
    // into; Trapped turns it into a log line.
    Trapped([this] {
        switch (MSComm1->CommEvent()) {
            case comEvReceive:
                AppendReceived(MSComm1->Input());
                break;
            case comEventPortLost:
                AppendNote("*** " + PortName() + " closed: the device went away ***");
                // The control has closed the port by the time this event comes, so the attempts
                // start from a closed port.
                reconnection_.Start();
                break;
        }
    });
}

// Opens whatever port the control still has selected; the list is not read again, so a choice
// changed there meanwhile waits for the next Connect. Only SerialPortError counts as "still away";
// other exceptions pass on to the caller.
bool Form1::ReopenPort() {
    try {
        MSComm1->PortOpen(true);
        return true;
    } catch (const SerialPortError&) {
        return false;  // still away; the log said so once
    }
}

void Form1::PortBack() {
    AppendNote("*** Connected to " + PortName() + " again ***");
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == uxDataToSend && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            uxDataToSend_KeyPress(kEnter);
        else if (TakeKey(*static_cast<QKeyEvent*>(event)))
            return true;  // the box's own use of the key (Ctrl+Z: undo) gives way
    }
    // Enter gets here too, after the line was sent; only a key that TakeKey accepted is kept from
    // the box.
    return QWidget::eventFilter(watched, event);  // the box still sees the key
}

void Form1::AppendErrorDescription() {
    try {
        // Throws the current exception again to get at its text, which saves each catch block from
        // passing it on. With no exception being handled, a bare throw ends the program.
        throw;
    } catch (const std::exception& error) {
        AppendNote(error.what());
    }
}

// A line of the program's own. Received text need not end in a line break; the note then
// starts on a line of its own all the same.
void Form1::AppendNote(const std::string& line) {
    // After received text "OK" without a line break the last block is "OK", so the note gets a
    // leading "\n"; after "OK\n" the last block is empty and it gets none.
    const bool partialLine = !uxDataReceived->document()->lastBlock().text().isEmpty();
    AppendShown(QString::fromStdString((partialLine ? "\n" : "") + line + "\n"));
    // The note did not pass through view_.Show(), so the view has to be told that the log now
    // stands at the start of a line.
    view_.LineEnded();
}

void Form1::AppendReceived(const std::string& bytes) {
    // The choices are read at each arrival: switching to hex changes what comes next, not what is
    // already shown.
    AppendShown(QString::fromStdString(view_.Show(bytes, ChosenView())));
}

void Form1::AppendShown(const QString& text) {
    if (text.isEmpty())
        return;
    QScrollBar* scroll = uxDataReceived->verticalScrollBar();
    // Measured before the insertion, which raises the maximum: at 200 of 200 the log follows the
    // new text, at 150 of 200 the user is reading further up and is left there.
    const bool atEnd = scroll->value() == scroll->maximum();
    // A separate cursor inserts the text, so the box's own cursor need not be moved to the end.
    QTextCursor end(uxDataReceived->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    // Trimming changes the scroll range, so it comes before the jump to the new maximum.
    KeepLogBound();
    if (atEnd)
        scroll->setValue(scroll->maximum());
    // Last, because a failed write logs a note through this same method; the text it concerns is
    // then already in place.
    CopyToLogFile(text);
}
