// The SMS client while the simulator's process ends and starts again on the same link: the
// window goes to its disconnected state, says so, and connects again by itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "main_form.h"
#include "modem_sim_process.h"
#include "window_test_support.h"

namespace {

using namespace std::chrono_literals;

// Within 2 s of the link's return the port is tried again and the list is read; a loaded
// machine is given a few of those tries.
constexpr auto kBackDeadline = 10s;

const std::string kFirst =
    "index 1\nstatus REC UNREAD\nfrom 5551230002\ntime 07/04/30,14:05:09-20\n"
    "text Before the modem went away\n";
const std::string kSentMeanwhile =
    "\nindex 2\nstatus REC UNREAD\nfrom 5551230003\ntime 07/04/30,14:06:00-20\n"
    "text Sent while it was away\n";

class ModemComesBack : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramEventPump().ResetQuitForTesting();
        ModemSimOptions options;
        options.messages = kFirst;
        sim = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        form = std::make_unique<MainForm>();
        form->ListMessagesTimeout = 300;
        form->MM->SetDeadlines({3s, 3s, 10s});
        form->uxConnectButton_Click();
        ASSERT_TRUE(boxes.boxes.empty()) << boxes.Texts().join(", ").toStdString();
        ASSERT_EQ(form->uxMessageList->topLevelItemCount(), 1);
    }
    void TearDown() override { form.reset(); }

    QString Status() const { return form->uxStatusBar->text(); }
    bool Listed(const QString& text) const {
        for (int i = 0; i < form->uxMessageList->topLevelItemCount(); ++i)
            if (form->uxMessageList->topLevelItem(i)->text(4) == text)
                return true;
        return false;
    }
    void ExpectConnected(bool connected) {
        EXPECT_EQ(form->uxConnectButton->isEnabled(), !connected);
        EXPECT_EQ(form->uxSerialPortList->isEnabled(), !connected);
        for (QWidget* control : {form->uxDisconnectButton, form->uxRefreshButton,
                                 form->uxViewButton, form->uxCreateButton, form->uxDeleteButton})
            EXPECT_EQ(control->isEnabled(), connected) << control->objectName().toStdString();
        EXPECT_EQ(form->uxInfoMenuItem->isEnabled(), connected);
        EXPECT_EQ(form->uxSynchronizeClockMenuItem->isEnabled(), connected);
        EXPECT_EQ(form->CheckMessagesTimer.isActive(), connected);
        EXPECT_EQ(form->SignalQualityTimer.isActive(), connected);
        EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
    }

    MessageBoxRecorder boxes;
    std::unique_ptr<ModemSim> sim;
    std::unique_ptr<MainForm> form;
};

TEST_F(ModemComesBack, GoneIsSaidAtOnceAndTheWindowConnectsAgain) {
    sim->EndProcess();
    ASSERT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("The modem went away: waiting for it to come back"); }, 5s))
        << Status().toStdString();
    ExpectConnected(false);
    EXPECT_EQ(form->uxMessageList->topLevelItemCount(), 0);
    EXPECT_TRUE(form->uxSignalLabel->text().isEmpty());

    ASSERT_TRUE(sim->StartAgain(kFirst + kSentMeanwhile)) << sim->Error();
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Status() == "Connected to port 1 again"; }, kBackDeadline))
        << Status().toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - back, kBackDeadline);
    ExpectConnected(true);
    EXPECT_TRUE(Listed("Before the modem went away"));
    EXPECT_TRUE(Listed("Sent while it was away")) << "the refresh lists what came meanwhile";
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().join(", ").toStdString();
    EXPECT_TRUE(sim->WaitForCommand("AT+CNMI=2", 1s)) << "the modem is prepared again";
}

// Away for longer than one interval: the try that found no modem is followed by another.
TEST_F(ModemComesBack, AwayPastTheFirstTryItIsTriedAgain) {
    sim->EndProcess();
    ASSERT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("The modem went away: waiting for it to come back"); }, 5s));
    WaitUntil([] { return false; }, 2500ms);  // the first try comes 2 s after the loss
    ASSERT_TRUE(sim->StartAgain()) << sim->Error();
    EXPECT_TRUE(WaitUntil([&] { return Status() == "Connected to port 1 again"; }, kBackDeadline))
        << Status().toStdString();
    ExpectConnected(true);
}

TEST_F(ModemComesBack, RefreshWhileGoneSaysNotConnected) {
    sim->EndProcess();
    ASSERT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("The modem went away: waiting for it to come back"); }, 5s));
    form->uxRefreshButton_Click();
    EXPECT_EQ(Status(), "Not connected");
    form->uxInfoMenuItem_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Not connected"});
}

// The user's own Connect takes over: it fails while the modem is away, and the trying ends.
TEST_F(ModemComesBack, ConnectByTheUserEndsTheTrying) {
    sim->EndProcess();
    ASSERT_TRUE(WaitUntil([&] { return Status() == QStringLiteral("The modem went away: waiting for it to come back"); }, 5s));
    form->uxConnectButton_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Error connecting to port 1"});
    ASSERT_TRUE(sim->StartAgain()) << sim->Error();
    WaitUntil([] { return false; }, 2500ms);
    EXPECT_FALSE(form->MM->PortOpen());
    ExpectConnected(false);
}

}  // namespace
