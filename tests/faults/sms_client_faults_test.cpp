// The SMS client's main window when the modem fails in the middle of an operation: each fault
// at each operation ends in time, leaves the window as its state says, loses no new message,
// and the window works again after Disconnect and Connect.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include "fault_fixture.h"

#include "create_message_form.h"
#include "limited_text_box.h"
#include "main_form.h"

namespace {

// Connect sends AT (the driver's own), ATE0, AT+CNMI, then the refresh's AT+CSCS, AT+CMGF=0,
// AT+CMGL, AT+CMGF=1 and AT+CSQ, and AT+CSQ.
constexpr int kConnectCommands = 9;
const QString kArrivingText = QStringLiteral("Sent while the modem failed");
const QString kAnsweredText = QStringLiteral("Please answer");

class SmsClientFaults;

struct SmsOperation {
    const char* name;
    int faultedCommand;  // the operation's commands, counted from 1
    int silentCommands;  // the operation's commands from the faulted one on
    void (*run)(SmsClientFaults& test);
    const char* warning;  // the box that the failure shows, if any
};
void PrintTo(const SmsOperation& operation, std::ostream* os) {
    *os << operation.name;
}

class SmsClientFaults : public FaultTest,
                        public ::testing::WithParamInterface<std::tuple<Fault, SmsOperation>> {
public:
    const SmsOperation& Operation() const { return std::get<1>(GetParam()); }
    // Garbage and a burst spoil one answer; the modem announces what arrives meanwhile.
    bool LineStaysUp() const {
        const Fault fault = std::get<0>(GetParam());
        return fault == Fault::Garbage || fault == Fault::Burst;
    }

    int Rows() const { return form->uxMessageList->topLevelItemCount(); }
    bool HasRowWithText(const QString& text) const {
        for (int i = 0; i < Rows(); ++i)
            if (form->uxMessageList->topLevelItem(i)->text(4) == text)
                return true;
        return false;
    }
    // The window's own waits are over and no transaction is in flight.
    bool Idle() const { return !form->MM->Busy() && !ProgramEventPump().InWait(); }

    std::unique_ptr<MainForm> form;
    std::function<void(QDialog&)> onModal;

protected:
    void SetUp() override {
        Start(FaultAt(std::get<0>(GetParam()), kConnectCommands + Operation().faultedCommand,
                      Operation().silentCommands));
        if (HasFatalFailure())
            return;
        Phone();
        form = std::make_unique<MainForm>();
        form->ListMessagesTimeout = 150;
        form->MM->SetDeadlines(ShortDeadlines());
        form->ShowModalForm = [this](QDialog& shown) {
            if (onModal)
                onModal(shown);
        };
        form->uxConnectButton_Click();
        ASSERT_TRUE(boxes.empty()) << BoxTexts().join(", ").toStdString();
        ASSERT_TRUE(WaitForCommands(kConnectCommands));
        ASSERT_EQ(Commands(), kConnectCommands) << "the faults count on these commands";
    }
    void TearDown() override { form.reset(); }

    void ExpectConnectedState() {
        EXPECT_FALSE(form->MM->Busy());
        for (QWidget* control : {form->uxDisconnectButton, form->uxRefreshButton,
                                 form->uxViewButton, form->uxCreateButton, form->uxDeleteButton})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(form->uxInfoMenuItem->isEnabled());
        EXPECT_TRUE(form->uxSynchronizeClockMenuItem->isEnabled());
        EXPECT_FALSE(form->uxConnectButton->isEnabled());
        EXPECT_FALSE(form->uxSerialPortList->isEnabled());
        EXPECT_TRUE(form->CheckMessagesTimer.isActive());
        EXPECT_TRUE(form->SignalQualityTimer.isActive());
        EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
        const QString status = form->uxStatusBar->text();
        EXPECT_TRUE(status == "Connected to port 1" || status == "Connected to port 1 again" ||
                    status.startsWith("Updating Index "))
            << status.toStdString();
    }
};

void Refresh(SmsClientFaults& t) {
    t.form->uxRefreshButton_Click();
}

void Info(SmsClientFaults& t) {
    t.form->uxInfoMenuItem_Click();
}

void CreateAndSend(SmsClientFaults& t) {
    t.onModal = [&t](QDialog& dialog) {
        auto& create = dynamic_cast<CreateMessageForm&>(dialog);
        create.uxToValue->setText(QString::fromStdString(kOtherNumber));
        create.uxSMS->setPlainText(QStringLiteral("Hello"));
        create.uxSendButton_Click();
        // A failed text send keeps the window open for another try.
        EXPECT_NE(create.result(), QDialog::Accepted);
        EXPECT_TRUE(create.uxSendButton->isEnabled());
    };
    t.form->uxCreateButton_Click();
}

// A message arrives; the poll reads it and answers it, and the answer meets the fault.
void AutoReply(SmsClientFaults& t) {
    t.form->uxAutoReply->setChecked(true);
    ASSERT_TRUE(t.Phone().SendText(kAnsweredText.toStdString()));
    const int replySent = kConnectCommands + t.Operation().faultedCommand;
    ASSERT_TRUE(WaitUntil([&] { return t.Commands() >= replySent && t.Idle(); }));
    // After a hang-up, once the modem is back and the list read again.
    EXPECT_TRUE(WaitUntil([&] { return t.HasRowWithText(kAnsweredText); }));
}

// Operations that only ask the modem.
const SmsOperation kQueries[] = {
    // AT+CSCS, AT+CMGF=0, AT+CMGL (faulted), then AT+CMGF=1 and AT+CSQ as the refresh ends.
    {"Refresh", 3, 3, Refresh, nullptr},
    // AT+CNUM, AT+CGMI, AT+CGMM (faulted): Info stops at the first failed query.
    {"Info", 3, 1, Info, "Error retrieving Model ID"},
};
// Operations that send a message; the fault meets AT+CMGS, whose answer is the prompt.
const SmsOperation kSends[] = {
    // AT+CNUM for the From field, AT+CSCS, AT+CMGF=1, AT+CMGS (faulted).
    {"CreateSend", 4, 1, CreateAndSend, "Error sending message"},
    // AT+CSCS, AT+CMGF=0, AT+CMGR, AT+CMGF=1, then AT+CMGF=1, AT+CMGS of the reply (faulted).
    {"AutoReply", 6, 1, AutoReply, nullptr},
};
// Faults that spoil an answer. A burst of the modem's own status lines answers nothing and
// spoils none; it is tried below where a send or a refresh waits.
constexpr Fault kSpoilingFaults[] = {Fault::Silent, Fault::Garbage, Fault::HangUp};

TEST_P(SmsClientFaults, EndsInTimeKeepsTheWindowAndLosesNoMessage) {
    // A message from the other phone arrives while the operation is under way.
    bool arrived = false;
    WhenReady arrival([this] { return Commands() > kConnectCommands; },
                      [&] { arrived = Phone().SendText(kArrivingText.toStdString()); });
    const auto started = EventPump::Clock::now();
    Operation().run(*this);
    if (HasFatalFailure())
        return;
    // Its short deadlines, not the default 10 s of a command.
    EXPECT_LT(EventPump::Clock::now() - started, 9s);
    // A hang-up takes the modem away: the window waits for it and connects again by itself.
    const bool hungUp = std::get<0>(GetParam()) == Fault::HangUp;
    if (hungUp) {
        EXPECT_TRUE(WaitUntil([&] {
            return form->uxStatusBar->text() == "Connected to port 1 again" && Idle();
        })) << form->uxStatusBar->text().toStdString();
    }
    ASSERT_TRUE(WaitUntil([&] { return arrival.Done() && Idle(); }));
    EXPECT_TRUE(arrived);
    ExpectConnectedState();
    // An operation that found the modem gone says so, not which of its commands found it.
    const QStringList expectedBoxes = !Operation().warning ? QStringList{}
                                      : hungUp ? QStringList{"Not connected"}
                                               : QStringList{Operation().warning};
    EXPECT_EQ(BoxTexts(), expectedBoxes);
    // The poll runs on: it must not take an indication that it cannot read.
    int ticks = 0;
    QObject::connect(&form->CheckMessagesTimer, &QTimer::timeout, [&] { ++ticks; });
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 2 && Idle(); }));
    EXPECT_FALSE(HasRowWithText("")) << "a row for a message that was never read";
    if (LineStaysUp()) {
        EXPECT_TRUE(WaitUntil([&] { return HasRowWithText(kArrivingText); }))
            << "the poll reads the message that arrived during the fault";
    }

    boxes.clear();
    // The user's next click comes after the event loop has run: what the window wrote last
    // (the ESC that cancels a send) has gone out.
    QCoreApplication::processEvents();
    form->uxDisconnectButton_Click();
    EXPECT_EQ(form->uxStatusBar->text(), "Disconnected from port 1");
    EXPECT_EQ(Rows(), 0);
    form->uxConnectButton_Click();
    ASSERT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(", ").toStdString();
    ExpectConnectedState();
    EXPECT_TRUE(WaitUntil([&] { return HasRowWithText(kArrivingText); }))
        << "the message that arrived during the fault is listed";

    // The next command works.
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    form->uxInfoMenuItem_Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Subscriber ID: 555-123-0001\r\n"))
        << boxes[0].text.toStdString();
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Fault, SmsOperation>>& info) {
    return std::string(FaultName(std::get<0>(info.param))) + "During" +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(FaultByOperation, SmsClientFaults,
                         ::testing::Combine(::testing::ValuesIn(kSpoilingFaults),
                                            ::testing::ValuesIn(kQueries)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(FaultDuringSend, SmsClientFaults,
                         ::testing::Combine(::testing::Values(Fault::Silent, Fault::HangUp),
                                            ::testing::ValuesIn(kSends)),
                         CaseName);
// A burst of status lines where the listing or the reply's prompt belongs: the message that
// arrives meanwhile is still read.
INSTANTIATE_TEST_SUITE_P(Burst, SmsClientFaults,
                         ::testing::Combine(::testing::Values(Fault::Burst),
                                            ::testing::Values(kQueries[0], kSends[1])),
                         CaseName);

// Garbage lines, or a burst of the modem's own status lines (more than a queue holds), where
// the prompt belongs are no refusal: the prompt follows them and the message goes out.
class LinesBeforeThePrompt : public SmsClientFaults {};

TEST_P(LinesBeforeThePrompt, TheMessageGoesOut) {
    bool accepted = false;
    onModal = [&](QDialog& dialog) {
        auto& create = dynamic_cast<CreateMessageForm&>(dialog);
        create.uxToValue->setText(QString::fromStdString(kOtherNumber));
        create.uxSMS->setPlainText(QStringLiteral("Hello"));
        create.uxSendButton_Click();
        accepted = create.result() == QDialog::Accepted;
    };
    form->uxCreateButton_Click();
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(boxes.empty()) << BoxTexts().join(", ").toStdString();
    EXPECT_FALSE(form->MM->Busy());
    ExpectConnectedState();
}

INSTANTIATE_TEST_SUITE_P(CreateSend, LinesBeforeThePrompt,
                         ::testing::Combine(::testing::Values(Fault::Garbage, Fault::Burst),
                                            ::testing::Values(kSends[0])),
                         CaseName);

// The burst where the model's answer belongs: Info shows the identity all the same.
class StatusLineBurst : public SmsClientFaults {};

TEST_P(StatusLineBurst, InfoShowsTheIdentity) {
    form->uxInfoMenuItem_Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("\r\nModel ID: TW-100\r\n")) << boxes[0].text.toStdString();
    ExpectConnectedState();
}

INSTANTIATE_TEST_SUITE_P(Info, StatusLineBurst,
                         ::testing::Combine(::testing::Values(Fault::Burst),
                                            ::testing::Values(kQueries[1])),
                         CaseName);

}  // namespace
