/*
 * Sets up the simulated phones, plays a fault at a chosen command and undoes the global changes
 * after each case. Start puts both modems on one network, and Phone then connects the second one
 * on first use. The working directory, the message box handler and the program pump's quit state
 * are shared by the process, so constructor and destructor handle them in pairs.
 */
#include "fault_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "qt_serial_port_control.h"

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::Silent:
            return "Silent";
        case Fault::Garbage:
            return "Garbage";
        case Fault::Burst:
            return "Burst";
        case Fault::HangUp:
            return "HangUp";
    }
    return "?";
}

// `silentCommands` matters for Silent alone. With `at` 10 and one silent command, silentAfter is 9
// and silentFor is 1: nine commands are answered, the tenth is not, the eleventh is again.
ModemSimFaults FaultAt(Fault fault, int at, int silentCommands) {
    ModemSimFaults faults;
    switch (fault) {
        case Fault::Silent:
            faults.silentAfter = at - 1;
            faults.silentFor = silentCommands;
            break;
        case Fault::Garbage:
            faults.garbageAt = at;
            break;
        case Fault::Burst:
            faults.burstAt = at;  // the simulator's default burst: more than a queue holds
            break;
        case Fault::HangUp:
            faults.hangupAt = at;
            break;
    }
    return faults;
}

struct WhenReady::Poll {
    QTimer timer;
};

WhenReady::WhenReady(std::function<bool()> ready, std::function<void()> action)
    : poll_(std::make_unique<Poll>()) {
    poll_->timer.setInterval(5);
    QObject::connect(&poll_->timer, &QTimer::timeout, [this, ready, action] {
        // Both checks run on each 5 ms tick, so `ready` should be cheap and free of side effects.
        if (done_ || !ready())
            return;
        // Set before the action runs: the action may pump events itself, and a nested tick must
        // not start it again.
        done_ = true;
        poll_->timer.stop();
        action();
    });
    poll_->timer.start();
}

// Defined here because unique_ptr needs the complete Poll to delete it. Destroying the timer also
// ends the polling if `ready` never held.
WhenReady::~WhenReady() = default;

OtherPhone::OtherPhone()
    : modem_(std::make_unique<Telvara>(std::make_unique<QtSerialPortControl>(), pump_)) {
    ready_ = modem_->Connect(2) && modem_->SetEcho(false) && modem_->SetCharacterSet("PCCP437");
}

OtherPhone::~OtherPhone() = default;

bool OtherPhone::SendText(const std::string& text) {
    return modem_->SendMessage(kOwnNumber, text);
}

bool OtherPhone::SendData(const std::string& hex) {
    return modem_->SendMessageTPDU(kOwnNumber, hex);
}

FaultTest::FaultTest() : previousDir_(QDir::currentPath()) {
    EXPECT_TRUE(workingDir_.isValid());
    QDir::setCurrent(workingDir_.path());
    ProgramEventPump().ResetQuitForTesting();
    SetMessageBoxHandler([this](const MessageBoxRequest& box) { boxes.push_back(box); });
}

FaultTest::~FaultTest() {
    // The phone's driver is released before the network whose modem it is connected to.
    phone_.reset();
    network_.reset();
    // The handler captures `this`, so it must not outlive the fixture.
    SetMessageBoxHandler({});
    ProgramEventPump().ResetQuitForTesting();
    // Leaves the temporary directory before the member `workingDir_` is destroyed and removes it.
    QDir::setCurrent(previousDir_);
}

void FaultTest::Start(const ModemSimFaults& faults, const std::string& stored) {
    ModemSimOptions own;
    own.faults = faults;
    own.messages = stored;
    network_ = std::make_unique<ModemSimNetwork>(kOwnNumber, kOtherNumber, 1, 2, own);
    ASSERT_TRUE(network_->Started()) << network_->Error();
}

// Call after Start, which brings up the modem on COM2. Later calls return the same phone.
OtherPhone& FaultTest::Phone() {
    if (!phone_) {
        phone_ = std::make_unique<OtherPhone>();
        EXPECT_TRUE(phone_->Ready());
    }
    return *phone_;
}

QStringList FaultTest::BoxTexts() const {
    QStringList texts;
    for (const auto& box : boxes) texts << box.text;
    return texts;
}

std::string FaultTest::ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty string as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}
