// Closing a window, by its close box or by File > Exit, while it waits for a modem that does
// not answer: the wait ends at once, the window closes once the waits have unwound, its driver
// is released, and the modem answers the next program that connects.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <fstream>
#include "fault_fixture.h"

#include "create_message_form.h"
#include "sms/hex_text.h"
#include "limited_text_box.h"
#include "main_form.h"
#include "picture_receiver/main_form.h"
#include "picture_sender/main_form.h"
#include "qt_serial_port_control.h"

namespace {

// A program's main window, connected, and how to make it wait for the modem.
class ProgramUnderTest {
public:
    virtual ~ProgramUnderTest() = default;
    virtual QMainWindow& Window() = 0;
    virtual QAction& ExitMenuItem() = 0;
    virtual bool DriverReleased() const = 0;
    // Starts what waits for the modem; returns once that wait has ended (or at once, for a
    // wait that a timer tick starts).
    virtual void StartWaiting(FaultTest& test) = 0;
};

// The SMS client: Connect sends nine commands (the driver's AT, ATE0, AT+CNMI, the refresh in
// PDU mode, AT+CSQ).
constexpr int kSmsConnectCommands = 9;

class SmsClient : public ProgramUnderTest {
public:
    explicit SmsClient(void (*wait)(SmsClient&)) : wait_(wait) {
        form.MM->SetDeadlines(LongDeadlines());
        form.ListMessagesTimeout = 150;
        form.ShowModalForm = [this](QDialog& dialog) {
            if (onModal)
                onModal(dialog);
        };
        form.show();
        form.uxConnectButton_Click();
    }
    QMainWindow& Window() override { return form; }
    QAction& ExitMenuItem() override { return *form.uxFileExitMenuItem; }
    bool DriverReleased() const override { return form.MM == nullptr; }
    void StartWaiting(FaultTest&) override { wait_(*this); }

    MainForm form;
    std::function<void(QDialog&)> onModal;

private:
    void (*wait_)(SmsClient&);
};

class PictureProgram : public ProgramUnderTest {
public:
    QMainWindow& Window() override { return Form(); }
    QAction& ExitMenuItem() override { return *Form().uxFileExitMenuItem; }
    bool DriverReleased() const override { return Form().MM == nullptr; }

protected:
    void Open() {
        Form().MM->SetDeadlines(LongDeadlines());
        Form().show();
        Form().uxConnectButton->click();
    }
    virtual PictureMainForm& Form() const = 0;
};

// Brisca Send: ATE0 on Connect; the transfer sends AT+CMGF=0, then AT+CMGS.
class PictureSender : public PictureProgram {
public:
    PictureSender() {
        std::ofstream("test.bmp", std::ios::binary) << "BM";
        Open();
        form_->uxPhoneNumber->setText(QString::fromStdString(kOtherNumber));
    }
    void StartWaiting(FaultTest&) override { form_->uxTransferButton->click(); }

private:
    PictureMainForm& Form() const override { return *form_; }
    std::unique_ptr<BriscaSend::MainForm> form_ = std::make_unique<BriscaSend::MainForm>();
};

// Brisca Receive: indications switched on beforehand (ATE0, AT+CNMI), ATE0 on Connect; an
// announced message is read with AT+CSCS="HEX", then AT+CMGR.
class PictureReceiver : public PictureProgram {
public:
    PictureReceiver() {
        Telvara modem(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
        EXPECT_TRUE(modem.Connect(1) && modem.SetEcho(false) && modem.SetNewMessageIndication(1) &&
                    modem.Disconnect());
        form_ = std::make_unique<BriscaReceive::MainForm>();
        Open();
    }
    void StartWaiting(FaultTest& test) override {
        EXPECT_TRUE(test.Phone().SendData(HexTextOfBytes("BM")));
    }

private:
    PictureMainForm& Form() const override { return *form_; }
    std::unique_ptr<BriscaReceive::MainForm> form_;
};

struct ClosingCase {
    const char* name;
    int silentAt;  // the command that the modem leaves unanswered
    std::unique_ptr<ProgramUnderTest> (*open)();
};
void PrintTo(const ClosingCase& c, std::ostream* os) {
    *os << c.name;
}

std::unique_ptr<ProgramUnderTest> SmsDuringInfo() {
    return std::make_unique<SmsClient>([](SmsClient& p) { p.form.uxInfoMenuItem_Click(); });
}
std::unique_ptr<ProgramUnderTest> SmsDuringRefresh() {
    return std::make_unique<SmsClient>([](SmsClient& p) {
        p.form.ListMessagesTimeout = 60'000;  // only the close ends this refresh
        p.form.uxRefreshButton_Click();
    });
}
std::unique_ptr<ProgramUnderTest> SmsDuringCreateSend() {
    return std::make_unique<SmsClient>([](SmsClient& p) {
        p.onModal = [](QDialog& dialog) {
            auto& create = dynamic_cast<CreateMessageForm&>(dialog);
            create.uxToValue->setText(QString::fromStdString(kOtherNumber));
            create.uxSMS->setPlainText(QStringLiteral("Hello"));
            create.uxSendButton_Click();
        };
        p.form.uxCreateButton_Click();
    });
}
std::unique_ptr<ProgramUnderTest> Sender() {
    return std::make_unique<PictureSender>();
}
std::unique_ptr<ProgramUnderTest> Receiver() {
    return std::make_unique<PictureReceiver>();
}

const ClosingCase kWaits[] = {
    {"SmsClientDuringInfo", kSmsConnectCommands + 1, SmsDuringInfo},        // AT+CNUM
    {"SmsClientDuringRefresh", kSmsConnectCommands + 3, SmsDuringRefresh},  // AT+CMGL
    {"PictureReceiverDuringRead", 3 + 2 + 2, Receiver},                     // AT+CMGR
};
// A close while the modem waits for the text of a message after its prompt.
const ClosingCase kSendWaits[] = {
    {"SmsClientDuringCreateSend", kSmsConnectCommands + 4, SmsDuringCreateSend},  // AT+CMGS
    {"PictureSenderDuringTransfer", 2 + 2, Sender},                               // AT+CMGS
};

enum class How { CloseBox, Exit };

class ClosingDuringAWait : public FaultTest,
                           public ::testing::WithParamInterface<std::tuple<ClosingCase, How>> {
protected:
    void SetUp() override {
        const ClosingCase& c = std::get<0>(GetParam());
        Start(FaultAt(Fault::Silent, c.silentAt, 1));
        if (HasFatalFailure())
            return;
        Phone();
        program = c.open();
        ASSERT_TRUE(boxes.empty()) << BoxTexts().join(", ").toStdString();
    }
    void TearDown() override { program.reset(); }
    void Close() {
        if (std::get<1>(GetParam()) == How::Exit)
            program->ExitMenuItem().trigger();
        else
            program->Window().close();
    }

    // Closes the window as soon as the modem has left the awaited command unanswered.
    void CloseDuringTheWait() {
        const int silentAt = std::get<0>(GetParam()).silentAt;
        bool releasedDuringTheWait = true;
        WhenReady close([&] { return Commands() >= silentAt; },
                        [&] {
                            Close();
                            releasedDuringTheWait = program->DriverReleased();
                        });
        const auto started = EventPump::Clock::now();
        program->StartWaiting(*this);
        ASSERT_TRUE(WaitUntil([&] { return close.Done() && program->DriverReleased(); }, 10s));
        EXPECT_LT(EventPump::Clock::now() - started, 10s) << "long before the driver's deadline";
        EXPECT_FALSE(releasedDuringTheWait) << "the driver outlives the wait on the stack";
        EXPECT_FALSE(program->Window().isVisible());
        EXPECT_TRUE(boxes.empty()) << BoxTexts().join(", ").toStdString();
        program.reset();
    }

    std::unique_ptr<ProgramUnderTest> program;
};

TEST_P(ClosingDuringAWait, EndsTheWaitThenTheWindow) {
    CloseDuringTheWait();
}

// The same close, then the program that connects next.
class ClosingThenConnecting : public ClosingDuringAWait {};

TEST_P(ClosingThenConnecting, TheModemAnswersTheNextProgram) {
    CloseDuringTheWait();
    if (HasFatalFailure())
        return;
    ProgramEventPump().ResetQuitForTesting();
    Telvara modem(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
    modem.SetDeadlines(ShortDeadlines());
    ASSERT_TRUE(modem.Connect(1));
    std::string none;
    modem.SendATCommand("ATE0", none, 0);
    std::string model;
    EXPECT_TRUE(modem.GetModelID(model));
    EXPECT_EQ(model, "TW-100");
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<ClosingCase, How>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == How::Exit ? "ByExit" : "ByCloseBox");
}

const auto kHow = ::testing::Values(How::CloseBox, How::Exit);
// The close alone, for the waits whose modem check below is disabled.
INSTANTIATE_TEST_SUITE_P(SendWaits, ClosingDuringAWait,
                         ::testing::Combine(::testing::ValuesIn(kSendWaits), kHow), CaseName);
INSTANTIATE_TEST_SUITE_P(Waits, ClosingThenConnecting,
                         ::testing::Combine(::testing::ValuesIn(kWaits), kHow), CaseName);
// Closing during a send's wait: the driver writes the ESC that cancels the message, and the
// port writes it out before it closes, so the next program finds the modem in command mode.
INSTANTIATE_TEST_SUITE_P(SendWaits, ClosingThenConnecting,
                         ::testing::Combine(::testing::ValuesIn(kSendWaits), kHow), CaseName);

}  // namespace
