// The modem's state on the main window: the meter, the Info box and the clock.
#include <QLabel>

#include "main_form_fixture.h"
#include "signal_meter.h"

namespace {

// Runs the main window's menu and timer handlers against a scripted port whose answers are keyed
// by the exact command text. SetUp stores one good answer for the clock and for each identity
// query and then connects, so a test starts on a connected form and replaces single answers before
// it calls a handler. The outcome is read from the recorded message boxes, the form's label, meter
// and status line, and the count of commands written to the port.
class ModemStatusTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        port->answers["AT+CNUM"] = Info("+CNUM: \"Own\",\"15551234567\",129");
        port->answers["AT+CGMI"] = Info("  Telvara Labs ");
        port->answers["AT+CGMM"] = Info("TV-100");
        port->answers["AT+CGMR"] = Info("1.2.3");
        port->answers["AT+CGSN"] = Info("490154203237518");
        port->answers["AT+CCLK?"] = Info("+CCLK: \"07/04/30,12:34:56+00\"");
        ConnectListing();
    }
};

TEST_F(ModemStatusTest, InfoShowsSixLinesWithoutIcon) {
    form->uxInfoMenuItem_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The raw answers are tidied on the way: 15551234567 is grouped as 1-555-123-4567 and the
    // blanks around the manufacturer are trimmed, while the clock text passes unchanged.
    EXPECT_EQ(boxes.boxes[0].text,
              "Subscriber ID: 1-555-123-4567\r\nManufacturer ID: Telvara Labs\r\n"
              "Model ID: TV-100\r\nRevision ID: 1.2.3\r\nSerial Number: 490154203237518\r\n"
              "Date/Time: 07/04/30,12:34:56+00");
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::None);
    EXPECT_EQ(boxes.boxes[0].title, "Telvara Demo Application");
}

TEST_F(ModemStatusTest, InfoStopsAtTheFirstFailingQuery) {
    port->answers["AT+CGMM"] = "\r\nERROR\r\n";
    form->uxInfoMenuItem_Click();
    // Model is the third of six queries, so the two good answers before it are dropped and the
    // warning is the only box.
    EXPECT_EQ(boxes.Texts(), QStringList{"Error retrieving Model ID"});
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(port->Count("AT+CGMR"), 0);
    EXPECT_EQ(port->Count("AT+CCLK?"), 0);
}

TEST_F(ModemStatusTest, SynchronizeClockSendsTheLocalTime) {
    SetLocalNowForTesting([] { return QDateTime(QDate(2007, 4, 30), QTime(14, 5, 9)); });
    form->uxSynchronizeClockMenuItem_Click();
    EXPECT_EQ(port->Count("AT+CCLK=\"07/04/30,14:05:09\""), 1);
    EXPECT_EQ(form->uxStatusBar->text(), "Clock set to: 07/04/30,14:05:09");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ModemStatusTest, FailedClockSettingWarnsAndKeepsTheStatusLine) {
    SetLocalNowForTesting([] { return QDateTime(QDate(2007, 4, 30), QTime(21, 0, 0)); });
    // The time is part of the key, so this answer matches only because the local clock is pinned
    // to 21:00:00.
    port->answers["AT+CCLK=\"07/04/30,21:00:00\""] = "\r\n+CME ERROR: 3\r\n";
    form->uxSynchronizeClockMenuItem_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Error synchronizing clock"});
    EXPECT_EQ(form->uxStatusBar->text(), "Connected to port 1");
}

TEST_F(ModemStatusTest, SignalReadingSetsLabelAndMeter) {
    struct Case {
        const char* answer;
        const char* label;
        std::optional<int> reading;
    };
    // 99 shows as NS although the meter still holds 99, and 0 is a real reading. The case with 25
    // must stay last, as the failed reading below expects it to remain.
    for (const Case& c :
         {Case{"+CSQ: 99,99", "NS", 99}, Case{"+CSQ: 0,0", "0", 0}, Case{"+CSQ: 25,0", "25", 25}}) {
        port->answers["AT+CSQ"] = Info(c.answer);
        form->SignalQualityTimer_Tick();
        EXPECT_EQ(form->uxSignalLabel->text(), c.label);
        EXPECT_EQ(form->uxSignalBox->Reading(), c.reading);
    }
    // A failed reading keeps what is shown.
    port->answers["AT+CSQ"] = "\r\nERROR\r\n";
    form->SignalQualityTimer_Tick();
    EXPECT_EQ(form->uxSignalLabel->text(), "25");
    EXPECT_EQ(form->uxSignalBox->Reading(), 25);
}

}  // namespace
