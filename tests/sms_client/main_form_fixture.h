/*
 * Gives window tests a main window with a scripted modem: a test fills the port's table, connects,
 * clicks, and then looks at the rows, the boxes and the lines written. The window owns the port
 * that the factory makes, and the fixture keeps a plain pointer to it. Modal windows are handed to
 * a hook instead of being run, so a test is not blocked by one.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "clock.h"
#include "fake_modem_port.h"
#include "main_form.h"
#include "window_test_support.h"

// A main window whose modem is a FakeModemPort, with a short quiet time for the refresh.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramEventPump().ResetQuitForTesting();
        form = std::make_unique<MainForm>([this] {
            auto owned = std::make_unique<FakeModemPort>();
            // The window's constructor must call this factory, since SetUp fills port->answers
            // right after it.
            port = owned.get();
            return owned;
        });
        form->ListMessagesTimeout = 150;
        form->ShowModalForm = [this](QDialog& shown) {
            ++modalsShown;
            // Without a hook a modal window is just counted, and its caller goes on at once.
            if (onModal)
                onModal(shown);
        };
        port->answers["AT+CSQ"] = Info("+CSQ: 15,99");
        port->answers["AT+CNUM"] = Info("+CNUM: \"\",\"5551234567\",129");
    }
    void TearDown() override {
        // The port goes with the window, so `port` must not be used after this.
        form.reset();
        SetLocalNowForTesting({});
        ProgramEventPump().ResetQuitForTesting();
    }

    // Connects; the refresh lists these messages.
    void ConnectListing(const std::string& listing = {}) {
        // The messages are given in text-mode form; the port turns them into PDUs when the window
        // lists with AT+CMGL=4. The closing Ok() ends the listing.
        port->answers["AT+CMGL=\"ALL\""] = listing + Ok();
        form->uxConnectButton_Click();
    }
    int Rows() const { return form->uxMessageList->topLevelItemCount(); }
    QStringList Row(int i) const { return RowTexts(*form->uxMessageList, i); }
    void Select(int i) { SelectRow(*form->uxMessageList, i); }

    MessageBoxRecorder boxes;
    std::unique_ptr<MainForm> form;
    FakeModemPort* port = nullptr;
    std::function<void(QDialog&)> onModal;
    int modalsShown = 0;
};

// Two stored messages, the second with code page 437 text.
inline const std::string kTwoMessages =
    ListedMessage(1, "REC READ", "5559876543", "07/04/30,14:05:09-20", "Hello") +
    ListedMessage(2, "REC UNREAD", "15551234567", "07/04/30,15:00:00-20",
                  "Gr\x81\xe1"
                  "e, Ma\x84");

inline std::vector<QWidget*> ConnectionButtons(MainForm& form) {
    return {form.uxDisconnectButton, form.uxRefreshButton, form.uxViewButton, form.uxCreateButton,
            form.uxDeleteButton};
}

// The connection controls as the Connected (true) or Disconnected state has them.
inline void ExpectConnectionControls(MainForm& form, bool enabled) {
    for (QWidget* control : ConnectionButtons(form))
        EXPECT_EQ(control->isEnabled(), enabled) << control->objectName().toStdString();
    EXPECT_EQ(form.uxSynchronizeClockMenuItem->isEnabled(), enabled);
    EXPECT_EQ(form.uxInfoMenuItem->isEnabled(), enabled);
    // Connect and the port list are the opposite of the rest: usable just while disconnected.
    EXPECT_EQ(form.uxConnectButton->isEnabled(), !enabled);
    EXPECT_EQ(form.uxSerialPortList->isEnabled(), !enabled);
}
