// The port lists of the SMS client, Brisca Send and Brisca Receive: COM1 to COM16 as ever,
// then the machine's serial devices, read again when the list drops down; a device chosen
// there is connected to, and connected to again when it comes back.
#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <fstream>
#include <memory>

#include "event_loop_wait.h"
#include "message_box.h"
#include "modem_sim_process.h"
#include "picture_receiver/main_form.h"
#include "picture_sender/main_form.h"
#include "port_list_box.h"
#include "qt_event_pump.h"
#include "sms_client/main_form.h"
#include "test_folder.h"

// Stands outside the unnamed namespace, where GoogleTest's lookup by the printed type's namespace
// finds it; a failed comparison then shows COM12 or the device path.
void PrintTo(const ChosenPort& port, std::ostream* out) {
    *out << (port.IsDevice() ? port.device : "COM" + std::to_string(port.number));
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a test needs of a window, whichever it is.
struct ModemWindow {
    // Owns the form. The pointers and functions below all reach into it, so none may be used after
    // this is reset.
    std::unique_ptr<QMainWindow> window;
    PortListBox* list = nullptr;
    QLabel* status = nullptr;
    std::function<void()> connect;
    std::function<void()> disconnect;
    std::function<bool()> portOpen;
};

template <typename Form>
ModemWindow Wrap(std::unique_ptr<Form> form) {
    ModemWindow shown;
    // Taken before the move below, which empties `form`; the form itself stays at its address, so
    // the captured pointer holds for as long as shown.window does.
    Form* raw = form.get();
    raw->MM->SetDeadlines({3s, 3s, 10s});
    shown.list = raw->uxSerialPortList;
    shown.status = raw->uxStatusBar;
    shown.connect = [raw] { raw->uxConnectButton_Click(); };
    shown.disconnect = [raw] { raw->uxDisconnectButton_Click(); };
    shown.portOpen = [raw] { return raw->MM->PortOpen(); };
    shown.window = std::move(form);
    return shown;
}

struct WindowCase {
    const char* name;
    std::function<ModemWindow(const PortChoiceSources&)> make;
};

void PrintTo(const WindowCase& window, std::ostream* out) {
    *out << window.name;
}

// Every PortList test runs once for each entry. All three classes are called MainForm; the leading
// :: picks the global one.
const WindowCase kWindows[] = {
    {"SmsClient",
     [](const PortChoiceSources& sources) {
         auto form = std::make_unique<::MainForm>(QtSerialPorts(), sources);
         form->ListMessagesTimeout = 300;
         return Wrap(std::move(form));
     }},
    {"BriscaSend",
     [](const PortChoiceSources& sources) {
         return Wrap(std::make_unique<BriscaSend::MainForm>(QtSerialPorts(), sources));
     }},
    {"BriscaReceive",
     [](const PortChoiceSources& sources) {
         return Wrap(std::make_unique<BriscaReceive::MainForm>(QtSerialPorts(), sources));
     }},
};

SerialPortDescription Device(std::string device, std::string description) {
    SerialPortDescription port;
    port.device = std::move(device);
    port.description = std::move(description);
    return port;
}

class PortList : public ::testing::TestWithParam<WindowCase> {
protected:
    // Runs before the window exists, so that a box shown while it is built is recorded too. The
    // plain file ttyUSB0, with a link to it under by-id, plays a device that has a by-id name.
    void SetUp() override {
        ProgramEventPump().ResetQuitForTesting();
        SetMessageBoxHandler([this](const MessageBoxRequest& box) { boxes << box.text; });
        fs::create_directories(root_ / "by-id");
        std::ofstream(root_ / "ttyUSB0");
        fs::create_symlink(root_ / "ttyUSB0", root_ / "by-id" / "usb-Acme_GSM_Modem_42-if00");
        sources.byIdFolder = root_ / "by-id";
        // Reads `devices` at each call, not a copy taken now, so a test can plug and unplug
        // devices after Open.
        sources.devices = [this] { return devices; };
    }
    void TearDown() override {
        // The window goes first, while its boxes still have a handler; the handler holds this
        // fixture and must not outlive it.
        window.window.reset();
        SetMessageBoxHandler({});
    }
    void Open() { window = GetParam().make(sources); }
    QStringList Items() const {
        QStringList items;
        for (int i = 0; i < window.list->count(); ++i) items << window.list->itemText(i);
        return items;
    }
    static QStringList ComItems() {
        QStringList items;
        for (int n = 1; n <= 16; ++n) items << QStringLiteral("COM%1").arg(n);
        return items;
    }
    QString Status() const { return window.status->text(); }
    QString Path(const char* name) const { return QString::fromStdString((root_ / name).string()); }

    TestFolder folder_;
    // Initialised from folder_, so it must stay declared after it.
    fs::path root_ = folder_.Path();
    std::vector<SerialPortDescription> devices;
    PortChoiceSources sources;
    ModemWindow window;
    QStringList boxes;
};

TEST_P(PortList, TheSixteenComItemsFirstThenTheDevicesByTheirByIdNameOrPath) {
    devices = {Device(Path("ttyACM3").toStdString(), ""),
               Device((root_ / "ttyUSB0").string(), "Acme GSM modem")};
    Open();
    const QString byId = QString::fromStdString((root_ / "by-id" / "usb-Acme_GSM_Modem_42-if00").string());
    // The devices were given with ttyACM3 first; the list puts the by-id entry ahead of it, and
    // ttyUSB0 shows by its link only.
    EXPECT_EQ(Items(), ComItems() << byId << Path("ttyACM3"));
    EXPECT_EQ(window.list->currentText(), "COM1");
    // Rows count from 0: COM1 to COM16 fill 0 to 15, so row 16 is the first device and row 11
    // below is COM12.
    EXPECT_EQ(window.list->itemData(16, Qt::ToolTipRole).toString(), "Acme GSM modem");
    window.list->setCurrentIndex(11);
    EXPECT_EQ(window.list->Chosen(), (ChosenPort{12, {}}));
}

TEST_P(PortList, TheDevicesAreReadAgainWhenTheListDropsDown) {
    devices = {Device(Path("ttyACM0").toStdString(), "")};
    Open();
    window.list->setCurrentText("COM5");
    devices = {Device(Path("ttyACM1").toStdString(), "plugged in since")};
    window.list->showPopup();
    window.list->hidePopup();
    // ttyACM0 is gone and ttyACM1 is there, so the drop-down replaces the device rows rather than
    // adding to them.
    EXPECT_EQ(Items(), ComItems() << Path("ttyACM1"));
    EXPECT_EQ(window.list->currentText(), "COM5") << "the choice stays";
}

// The simulator's pty stands in for a USB modem: no COM1..COM16 opens it.
TEST_P(PortList, ADeviceChosenIsConnectedToAndConnectedToAgainWhenItComesBack) {
    ModemSim sim({}, 20);
    ASSERT_TRUE(sim.Started()) << sim.Error();
    devices = {Device(sim.LinkPath(), "Simulated modem")};
    Open();
    const QString link = QString::fromStdString(sim.LinkPath());
    window.list->setCurrentIndex(window.list->findText(link));
    window.connect();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
    EXPECT_TRUE(window.portOpen());
    EXPECT_EQ(Status(), "Connected to port " + link);
    // A command arriving at the simulator shows that the port opened is really its own.
    EXPECT_TRUE(sim.WaitForCommand("ATE0", 10s));

    sim.EndProcess();
    ASSERT_TRUE(WaitUntil([&] { return !window.portOpen(); }, 10s));
    // With COM3 now selected, the reconnection below can only come from the remembered port, not
    // from what the list shows.
    window.list->setCurrentText("COM3");  // the user looked meanwhile
    ASSERT_TRUE(sim.StartAgain()) << sim.Error();
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Connected to port " + link + " again"; }, 5s))
        << Status().toStdString();
    EXPECT_TRUE(window.portOpen());
    // Reconnecting has also moved the choice from COM3 back to the device; a device carries number
    // 0.
    EXPECT_EQ(window.list->Chosen(), (ChosenPort{0, sim.LinkPath()}));
    window.disconnect();
    EXPECT_EQ(Status(), "Disconnected from port " + link);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
}

// The window's name ends each test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Windows, PortList, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
