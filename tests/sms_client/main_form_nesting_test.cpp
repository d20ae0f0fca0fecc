// Handlers that run nested inside a wait for the modem, and closing the window meanwhile.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "create_message_form.h"
#include "limited_text_box.h"
#include "main_form_fixture.h"

namespace {

using std::chrono::milliseconds;

// The main window connected, with Info's first query waiting for an answer that is held
// until the test releases it.
class NestedHandlerTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // Info sends these queries too, and needs an answer to each to come to its box.
        for (const char* query : {"AT+CGMI", "AT+CGMM", "AT+CGMR", "AT+CGSN"})
            port->answers[query] = Info("x");
        port->answers["AT+CCLK?"] = Info("+CCLK: \"26/12/22,03:00:00+00\"");
        ConnectListing(ListedMessage(1, "REC READ", "5559876543", "07/04/30,14:05:09-20", "Hi"));
        // With 30 seconds for each wait, a held answer does not time out while the nested code
        // runs. The waits then end by the release or by closing the window.
        form->MM->SetDeadlines(
            {std::chrono::seconds(30), std::chrono::seconds(30), std::chrono::seconds(30)});
    }
    // Runs `nested` inside Info's wait for AT+CNUM, then lets the answer come.
    void DuringInfo(std::function<void()> nested) {
        // `armed` lets the hook act on the first AT+CNUM alone, so a later one, such as from a
        // nested Info, would not start `nested` again. It changes inside the lambda, which is why
        // that is mutable.
        port->onWritten = [this, nested, armed = true](const std::string& line) mutable {
            if (line != "AT+CNUM" || !armed)
                return;
            armed = false;
            // The hook runs before the port answers, so the answer to this same AT+CNUM is already
            // held back.
            port->Hold();
            WhileWaiting([this, nested] {
                nested();
                port->Release();
            });
        };
        // The click returns after its wait has ended, so `nested` may capture the caller's local
        // variables by reference.
        form->uxInfoMenuItem_Click();
    }
};

TEST_F(NestedHandlerTest, ATickInsideAWaitLeavesTheIndicationForALaterTick) {
    // With the timer stopped, the tick called by hand below is the one that meets the waiting
    // indication.
    form->CheckMessagesTimer.stop();
    port->answers["AT+CMGR=5"] =
        ReadAnswer("REC UNREAD", "5550001111", "07/05/01,09:00:00-20", "New");
    // Stays -1 until the tick has run, which tells "no read" from "no tick yet".
    int readsInsideTheWait = -1;
    DuringInfo([&] {
        port->Arrive("\r\n+CMTI: \"SM\",5\r\n");
        // Arrive() merely queues the indication. The tick has to come from a later turn of the
        // event loop, when the driver can have received it.
        WhileWaiting([&] {
            form->CheckMessagesTimer_Tick();
            readsInsideTheWait = port->Count("AT+CMGR=5");
        });
        // Keeps the nested code from returning before the tick has run, because DuringInfo
        // releases the answer right after it.
        WaitUntil([&] { return readsInsideTheWait >= 0; });
    });
    EXPECT_EQ(readsInsideTheWait, 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);  // Info completed
    form->CheckMessagesTimer.start();
    // The indication was kept, not lost: once the timer runs again, slot 5 is read one time and
    // becomes the second row.
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 2; }));
    EXPECT_EQ(Row(1)[0], "5");
    EXPECT_EQ(port->Count("AT+CMGR=5"), 1);
}

struct NestedClick {
    const char* name;
    void (MainForm::*handler)();
};

class NestedClickTest : public NestedHandlerTest,
                        public ::testing::WithParamInterface<NestedClick> {};

// A click inside the wait starts nothing and changes nothing but the status line, which says
// why; Info's own query then completes.
TEST_P(NestedClickTest, GivesUpAndSaysTheModemIsBusy) {
    // View and Delete need a selected row; without one they could stop for that reason and never
    // come to the busy check.
    Select(0);
    // An empty status line before the click makes sure that the words read later come from it.
    form->uxStatusBar->clear();
    std::size_t writtenBefore = 0;
    std::size_t writtenAfter = 0;
    QString status;
    DuringInfo([&] {
        // Both counts are taken inside the wait, because Info itself writes more commands once its
        // answer is released.
        writtenBefore = port->written.size();
        (form.get()->*GetParam().handler)();
        writtenAfter = port->written.size();
        status = form->uxStatusBar->text();
    });
    EXPECT_EQ(writtenAfter, writtenBefore);
    EXPECT_EQ(status, "Waiting for the modem: try again when it has answered");
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(modalsShown, 0);
    // These hold for Disconnect as well: a click during the wait must leave the port open and the
    // polling on.
    EXPECT_TRUE(form->MM->PortOpen());
    EXPECT_TRUE(form->uxDisconnectButton->isEnabled());
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
    // Only Info's own box: nothing nested warned.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Subscriber ID: 555-123-4567"));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, NestedClickTest,
    ::testing::Values(NestedClick{"Disconnect", &MainForm::uxDisconnectButton_Click},
                      NestedClick{"Refresh", &MainForm::uxRefreshButton_Click},
                      NestedClick{"Info", &MainForm::uxInfoMenuItem_Click},
                      NestedClick{"SynchronizeClock", &MainForm::uxSynchronizeClockMenuItem_Click},
                      NestedClick{"Delete", &MainForm::uxDeleteButton_Click},
                      NestedClick{"View", &MainForm::uxViewButton_Click},
                      NestedClick{"Create", &MainForm::uxCreateButton_Click}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NestedHandlerTest, SendInTheCreateWindowDuringAWaitSaysTheModemIsBusy) {
    QString status;
    bool stillOpen = false;
    // The hook stands in for the modal loop, so Info's wait starts while the Create window is
    // open, and Send is clicked inside that wait.
    onModal = [&](QDialog& dialog) {
        auto& create = dynamic_cast<CreateMessageForm&>(dialog);
        create.uxToValue->setText("5559876543");
        create.uxSMS->setPlainText("Hi");
        form->uxStatusBar->clear();
        DuringInfo([&] {
            create.uxSendButton_Click();
            status = form->uxStatusBar->text();
            // A dialog's result is 0 until it is accepted, so this shows that Send did not close
            // the window as sent.
            stillOpen = create.result() == 0;
        });
    };
    form->uxCreateButton_Click();
    EXPECT_EQ(port->Count("AT+CMGS=5559876543"), 0);
    EXPECT_EQ(status, "Waiting for the modem: try again when it has answered");
    EXPECT_TRUE(stillOpen);
}

// Timer ticks inside the wait give up without a word: the user did nothing.
TEST_F(NestedHandlerTest, TicksInsideAWaitLeaveTheStatusLine) {
    // The text is kept and compared instead of cleared, so a tick that emptied the line would be
    // noticed too.
    const QString status = form->uxStatusBar->text();
    std::size_t writtenBefore = 0;
    std::size_t writtenAfter = 0;
    DuringInfo([&] {
        writtenBefore = port->written.size();
        form->SignalQualityTimer_Tick();
        form->CheckMessagesTimer_Tick();
        writtenAfter = port->written.size();
    });
    EXPECT_EQ(writtenAfter, writtenBefore);
    EXPECT_EQ(form->uxStatusBar->text(), status);
}

TEST_F(NestedHandlerTest, ClosingDuringAWaitEndsItAndThenTheProgram) {
    form->show();
    // DuringInfo would release the answer afterwards. Here it stays held, so nothing but the close
    // can end the wait before its deadline.
    port->onWritten = [this](const std::string& line) {
        if (line != "AT+CNUM")
            return;
        port->Hold();  // the answer never comes
        WhileWaiting([this] { form->close(); });
    };
    const auto started = EventPump::Clock::now();
    form->uxInfoMenuItem_Click();
    // The wait ended at the close, long before its 30 s deadline, and warned of nothing.
    EXPECT_LT(EventPump::Clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(boxes.boxes.empty());
    // Right after the handler returns the driver must still exist, since the handler was waiting
    // inside it. It goes in a later turn of the event loop, which the next line waits for.
    ASSERT_NE(form->MM, nullptr) << "the driver outlives the handler that waited in it";
    ASSERT_TRUE(WaitUntil([&] { return form->MM == nullptr; }));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->CheckMessagesTimer.isActive());
    EXPECT_FALSE(form->SignalQualityTimer.isActive());
}

TEST_F(MainFormTest, ExitDuringTheRefreshEndsItAndThenTheProgram) {
    form->show();
    // A quiet time of 60 seconds makes the refresh long enough to tell apart: an end within 30
    // seconds can come only from the exit.
    form->ListMessagesTimeout = 60'000;
    port->onWritten = [this](const std::string& line) {
        // AT+CMGL=4 is the listing command, so Exit is triggered when the refresh has already
        // begun.
        if (line == "AT+CMGL=4")
            WhileWaiting([this] { form->uxFileExitMenuItem->trigger(); });
    };
    const auto started = EventPump::Clock::now();
    ConnectListing(ListedMessage(1, "REC READ", "5559876543", "07/04/30,14:05:09-20", "Hi"));
    EXPECT_LT(EventPump::Clock::now() - started, std::chrono::seconds(30));
    EXPECT_FALSE(form->CheckMessagesTimer.isActive()) << "no polling restarted while closing";
    ASSERT_TRUE(WaitUntil([&] { return form->MM == nullptr; }));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace

namespace {

TEST_F(MainFormTest, ClosingWhileAWindowIsOpenClosesItFirst) {
    form->show();
    ConnectListing();
    // -1 means that the hook never ran, 0 that the dialog stayed open and 1 that closing the main
    // window closed it.
    int closedForm = -1;
    onModal = [&](QDialog& dialog) {
        // The fixture's hook replaces the modal loop, which would have shown the dialog. It must
        // be visible here for its closing to be seen.
        dialog.show();
        form->close();
        closedForm = dialog.isVisible() ? 0 : 1;
        // The click that opened the dialog is still running at this point, so the driver may go
        // only after it has returned.
        EXPECT_NE(form->MM, nullptr) << "the driver outlives the open window";
    };
    form->uxCreateButton_Click();
    EXPECT_EQ(closedForm, 1);
    ASSERT_TRUE(WaitUntil([&] { return form->MM == nullptr; }));
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
