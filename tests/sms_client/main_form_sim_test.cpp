// The SMS client against the modem simulator on a pseudo-terminal, with a second simulated
// phone on the same network.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "clock.h"
#include "cp437.h"
#include "create_message_form.h"
#include "sms/hex_text.h"
#include "limited_text_box.h"
#include "main_form.h"
#include "modem_sim_process.h"
#include "pdu_mode_exchanges.h"
#include "sms/coding.h"
#include "qt_serial_port_control.h"
#include "signal_meter.h"
#include "view_message_form.h"
#include "window_test_support.h"

namespace {

using namespace std::chrono_literals;

const char* const kOwnNumber = "5551230001";
const char* const kOtherNumber = "5551230002";

// The three senders differ in kind: an international number, a national one and a name. The text
// of the second is split before "e aus" because a hex escape takes every hex digit that follows,
// and \x9f would otherwise run on into the e.
const std::string kStored =
    "index 1\nstatus REC UNREAD\nfrom +15551230001\ntime 07/04/30,14:05:09-20\n"
    "text Hello from the simulated network\n\n"
    "index 2\nstatus REC READ\nfrom 5551230003\ntime 07/04/30,14:06:00-20\n"
    "text Gr\xc3\xbc\xc3\x9f"
    "e aus K\xc3\xb6ln\n\n"
    "index 3\nstatus REC UNREAD\nfrom Telvara\ntime 07/04/30,14:07:30-20\n"
    "text Your balance is 12.50\n";

ModemSimOptions WithMessages(const std::string& messages) {
    ModemSimOptions options;
    options.messages = messages;
    return options;
}

class SimulatedModemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramEventPump().ResetQuitForTesting();
        // The simulators must be running before the window is built and connects to the first of
        // them.
        ASSERT_TRUE(network.Started()) << network.Error();
        form = std::make_unique<MainForm>();
        form->ListMessagesTimeout = 400;
        // These deadlines are real time. They bound how long a lost answer can hold up a test,
        // with more room in the last one.
        form->MM->SetDeadlines({3s, 3s, 10s});
        form->ShowModalForm = [this](QDialog& shown) {
            if (onModal)
                onModal(shown);
        };
        // Every test starts connected, with the stored messages listed and no box shown.
        form->uxConnectButton_Click();
        ASSERT_TRUE(boxes.boxes.empty()) << boxes.Texts().join(", ").toStdString();
    }
    void TearDown() override {
        // The window lets go of its port here, while the simulated network still runs.
        form.reset();
        SetLocalNowForTesting({});
    }

    // The other phone, on COM2.
    std::unique_ptr<Telvara> OtherPhone() {
        // The checks in here are EXPECT and not ASSERT because a function that returns a value
        // cannot use the latter. A failed step is reported and the phone is returned all the same.
        auto phone =
            std::make_unique<Telvara>(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
        phone->SetDeadlines({3s, 3s, 10s});
        EXPECT_TRUE(phone->Connect(2));
        phone->SetEcho(false);
        // Texts pass as code page 437 bytes from here on, so a test turns what it reads into
        // Unicode with FromCp437.
        EXPECT_TRUE(phone->SetCharacterSet("PCCP437"));
        return phone;
    }
    // Waits for the first message stored in the other phone and reads it.
    std::string FirstMessageOf(Telvara& phone) {
        std::string number, timestamp, text;
        bool unread = false;
        // Slot 1 is read again and again until it holds a message. If none comes within 10 seconds
        // the text is returned empty, and the caller's comparison fails.
        WaitUntil([&] { return phone.ReadMessage(1, unread, number, timestamp, text); }, 10s);
        return text;
    }
    int Rows() const { return form->uxMessageList->topLevelItemCount(); }
    QStringList Row(int i) const { return RowTexts(*form->uxMessageList, i); }

    MessageBoxRecorder boxes;
    // The stored messages belong to the first phone, on port 1; the second, on port 2, starts
    // without them. Declared before the form, the network is destroyed after it.
    ModemSimNetwork network{kOwnNumber, kOtherNumber, 1, 2, WithMessages(kStored)};
    std::unique_ptr<MainForm> form;
    std::function<void(QDialog&)> onModal;
};

TEST_F(SimulatedModemTest, ConnectListsTheStoredMessages) {
    // Stops the test when rows are missing, since the lines below read them by place.
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(0), (QStringList{"1", "Unread", "+15551230001", "07/04/30,14:05:09-20",
                                   "Hello from the simulated network"}));
    // A national number of ten digits is shown with hyphens, while the +1 number above and the
    // sender's name below stay as they were stored.
    EXPECT_EQ(Row(1), (QStringList{"2", "Read", "555-123-0003", "07/04/30,14:06:00-20",
                                   QString::fromUtf8("Grüße aus Köln")}));
    EXPECT_EQ(Row(2)[2], "Telvara");
    EXPECT_FALSE(form->uxSignalLabel->text().isEmpty());
    EXPECT_TRUE(form->uxSignalBox->Reading());
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
}

TEST_F(SimulatedModemTest, AMessageFromAnotherPhoneArrivesAndIsAnswered) {
    // Auto-Reply has to be on before the message comes in for it to be answered.
    form->uxAutoReply->setChecked(true);
    auto other = OtherPhone();
    ASSERT_TRUE(other->SendMessage(kOwnNumber, "Hi there, friend"));
    // Three messages were stored, so the new one makes the fourth row.
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 4; }));
    EXPECT_EQ(Row(3).mid(1, 2), (QStringList{"Unread", "555-123-0002"}));
    EXPECT_EQ(Row(3)[4], "Hi there, friend");
    // The reply went to the number as read, unformatted.
    const std::string reply = FirstMessageOf(*other);
    EXPECT_TRUE(reply.starts_with("Message Received Successfully at ")) << reply;
    // The reply quotes the first ten characters, "Hi there, " with its space, and puts three dots
    // for the rest.
    EXPECT_TRUE(reply.ends_with(": Hi there, ...")) << reply;
}

TEST_F(SimulatedModemTest, ViewShowsTheMessageAsTextAndAsHex) {
    QString text, hex, from, to;
    onModal = [&](QDialog& dialog) {
        auto& view = dynamic_cast<ViewMessageForm&>(dialog);
        // The values are copied out here because the dialog can be relied on only while the hook
        // runs.
        text = view.uxSMS->toPlainText();
        hex = view.uxSMSHex->toPlainText();
        from = view.uxFromValue->text();
        to = view.uxToValue->text();
    };
    SelectRow(*form->uxMessageList, 0);
    form->uxViewButton_Click();
    EXPECT_EQ(text, "Hello from the simulated network");
    EXPECT_EQ(hex.toStdString(), HexTextOfBytes("Hello from the simulated network"));
    EXPECT_EQ(to, "555-123-0001");
    EXPECT_FALSE(from.isEmpty());
    EXPECT_EQ(Row(0)[1], "Unread") << "the list keeps what it showed";
}

TEST_F(SimulatedModemTest, CreateSendsCodePage437TextToTheOtherPhone) {
    onModal = [&](QDialog& dialog) {
        auto& create = dynamic_cast<CreateMessageForm&>(dialog);
        EXPECT_EQ(create.uxFromValue->text(), "555-123-0001");
        create.uxToValue->setText("555-123-0002");
        // All of these characters are in code page 437, so the text goes in text mode and not as a
        // PDU.
        create.uxSMS->setPlainText(QString::fromUtf8("Grüße, 5 £"));
        create.uxSendButton_Click();
        EXPECT_EQ(create.result(), QDialog::Accepted);
    };
    form->uxCreateButton_Click();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().join(", ").toStdString();
    // The other phone is opened after the sending: its simulator has stored the message by itself,
    // and it is read from there.
    auto other = OtherPhone();
    EXPECT_EQ(FromCp437(FirstMessageOf(*other)), QString::fromUtf8("Grüße, 5 £"));
}

// Texts that text mode cannot carry arrive at the other phone whole, as one message.
class CreateTextSimTest : public SimulatedModemTest,
                          public ::testing::WithParamInterface<const char*> {
protected:
    // The texts stored in the other phone, read in PDU mode, long ones joined.
    std::vector<std::string> Received(Telvara& phone) {
        std::vector<sms::StoredPduEntry> entries;
        // Twelve slots are enough for the longest text used here, which takes nine parts. A slot
        // that gives no entry is passed over.
        for (std::int16_t i = 1; i <= 12; ++i) {
            sms::StoredPduEntry entry;
            if (ReadStoredEntry(phone, i, entry))
                entries.push_back(entry);
        }
        std::vector<std::string> texts;
        // Parts are joined here from their PDUs, so a long text counts as one item. Items of any
        // other kind give no text.
        for (const auto& item : sms::ReadStoredMessages(entries).items)
            if (const auto* m = std::get_if<sms::ReceivedMessage>(&item))
                texts.push_back(m->message.text);
        return texts;
    }
};

TEST_P(CreateTextSimTest, ArrivesWholeAtTheOtherPhone) {
    const QString text = QString::fromUtf8(GetParam());
    onModal = [&](QDialog& dialog) {
        auto& create = dynamic_cast<CreateMessageForm&>(dialog);
        create.uxToValue->setText("555-123-0002");
        create.uxSMS->setPlainText(text);
        create.uxSendButton_Click();
        EXPECT_EQ(create.result(), QDialog::Accepted);
    };
    form->uxCreateButton_Click();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().join(", ").toStdString();
    auto other = OtherPhone();
    std::vector<std::string> received;
    // The result is kept from the round that ended the wait, so the checks below look at what was
    // read then and do not read again.
    ASSERT_TRUE(WaitUntil([&] { return !(received = Received(*other)).empty(); }, 10s));
    ASSERT_EQ(received.size(), 1u) << "one message, its parts joined";
    EXPECT_EQ(QString::fromStdString(received[0]), text);
}

// Exactly 400 characters, three parts of up to 153. The numbered words differ from part to part,
// so a lost or exchanged part shows in the comparison. This string and the next are global because
// the suite below keeps pointers into them.
const std::string kFourHundred = [] {
    std::string text;
    for (int i = 0; text.size() < 400; ++i) text += "Word " + std::to_string(i) + ", ";
    return text.substr(0, 400);
}();
const std::string kLongWithEmoji = [] {
    std::string text;
    // One round is 6 + 1 + 2 + 1 = 10 units, the emoji taking two. At 67 units to a part, part
    // ends fall at different places in the pattern, so an emoji cut in half or a lost letter would
    // show.
    for (int i = 0; i < 60; ++i) text += "Привет 👋 ";  // 600 UCS2 units, nine parts
    return text;
}();

std::string CreateTextName(const ::testing::TestParamInfo<const char*>& info) {
    static const char* const names[] = {"Emoji", "EuroSign", "FourHundredCharacters",
                                        "LongWithEmoji"};
    // The names go by position: a text added to the Values below needs its name at the same place
    // here, or the index runs past the table.
    return names[info.index];
}

// The second text stays in the GSM alphabet, but its euro sign and square brackets come from the
// extension table and take two places each.
INSTANTIATE_TEST_SUITE_P(Texts, CreateTextSimTest,
                         ::testing::Values("Привет 👋 你好", "Price: 5 € [ok]",
                                           kFourHundred.c_str(), kLongWithEmoji.c_str()),
                         CreateTextName);

TEST_F(SimulatedModemTest, DeleteRemovesTheMessageFromTheModem) {
    SelectRow(*form->uxMessageList, 0);
    form->uxDeleteButton_Click();
    ASSERT_EQ(Rows(), 2);
    // Connecting again lists what the modem holds, so the row is shown to be gone there and not
    // just from the window.
    form->uxDisconnectButton_Click();
    form->uxConnectButton_Click();
    ASSERT_EQ(Rows(), 2);
    // Slots are not numbered anew: with message 1 deleted, the first row is still message 2.
    EXPECT_EQ(Row(0)[0], "2");
}

TEST_F(SimulatedModemTest, ClockIsSetFromTheComputerAndShownByInfo) {
    // A fixed time makes the status text exact.
    SetLocalNowForTesting([] { return QDateTime(QDate(2007, 4, 30), QTime(14, 5, 9)); });
    form->uxSynchronizeClockMenuItem_Click();
    EXPECT_EQ(form->uxStatusBar->text(), "Clock set to: 07/04/30,14:05:09");
    form->uxInfoMenuItem_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QStringList lines = boxes.boxes[0].text.split("\r\n");
    // Checked before lines[5] is read, which would be out of range in a shorter answer.
    ASSERT_EQ(lines.size(), 6) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(lines[0], "Subscriber ID: 555-123-0001");
    // The seconds are left out because the modem's clock may have moved on since it was set; from
    // 14:05:09 there are some 50 seconds before the minute changes.
    EXPECT_TRUE(lines[5].startsWith("Date/Time: 07/04/30,14:05:")) << lines[5].toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::None);
}

// The modem hangs up halfway through the first listing (Connect sends ATE0, AT+CNMI, AT+CSCS,
// then AT+CMGL). After Disconnect and Connect the list holds exactly the stored messages, and
// so does every refresh after that.
TEST(SimulatedModemHangUp, ListingAfterReconnectingHoldsExactlyTheStoredMessages) {
    // This test does not use the fixture, whose simulators start without faults and whose window
    // is already connected before the test begins.
    ProgramEventPump().ResetQuitForTesting();
    MessageBoxRecorder boxes;
    const char* sources = std::getenv("TELVARA_SOURCE_DIR");
    // Must stop the test here: building a string from a null pointer is not allowed.
    ASSERT_NE(sources, nullptr) << "the test runner sets TELVARA_SOURCE_DIR";
    ModemSimOptions options;
    options.messagesFile = std::string(sources) + "/tools/modem_sim/samples/inbox.txt";
    options.faults.hangupAt = 6;  // the listing: after AT, ATE0, AT+CNMI, AT+CSCS, AT+CMGF=0
    ModemSim sim(options, 1);
    ASSERT_TRUE(sim.Started()) << sim.Error();
    MainForm form;
    form.ListMessagesTimeout = 400;
    form.MM->SetDeadlines({3s, 3s, 10s});
    form.uxConnectButton_Click();
    ASSERT_TRUE(sim.WaitForNote("hung up", 5s));
    // The new pty takes the link's place after the hang-up: not at a fixed time under load.
    ASSERT_TRUE(sim.WaitForNote("link back", 5s));
    // Each row is reduced to its index and its text, so a missing, doubled or misplaced row shows
    // in one comparison.
    const auto texts = [&] {
        std::vector<std::string> shown;
        for (int i = 0; i < form.uxMessageList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = form.uxMessageList->topLevelItem(i);
            shown.push_back((row->text(0) + " " + row->text(4)).toStdString());
        }
        return shown;
    };
    // The text of the fourth message is just "OK", the same word that ends a modem's answer. It
    // must appear as a message and not end the listing early.
    const std::vector<std::string> listed{"1 Hello from the simulated network",
                                          "2 Dinner at eight, don't be late",
                                          "3 Your balance is 12.50", "4 OK"};
    // The first listing was cut off, so what the window shows now is not checked. The comparison
    // starts with a new connection.
    form.uxDisconnectButton_Click();
    form.uxConnectButton_Click();
    EXPECT_EQ(texts(), listed);
    // A second listing over a filled list shows that rows are replaced and not added again.
    form.uxRefreshButton_Click();
    EXPECT_EQ(texts(), listed);
}

// The modem announces each new message three times; Auto-Reply answers it once.
TEST(SimulatedModemRepeats, AutoReplyAnswersARepeatedIndicationOnce) {
    ProgramEventPump().ResetQuitForTesting();
    MessageBoxRecorder boxes;
    ModemSimOptions own = WithMessages(kStored);
    // The repetition is set for the first phone alone, the one whose window replies.
    own.profileText = "indication-repeat 3\n";
    ModemSimNetwork network{kOwnNumber, kOtherNumber, 1, 2, own};
    ASSERT_TRUE(network.Started()) << network.Error();
    MainForm form;
    form.ListMessagesTimeout = 400;
    form.MM->SetDeadlines({3s, 3s, 10s});
    form.uxConnectButton_Click();
    form.uxAutoReply->setChecked(true);
    auto other =
        std::make_unique<Telvara>(std::make_unique<QtSerialPortControl>(), ProgramEventPump());
    other->SetDeadlines({3s, 3s, 10s});
    ASSERT_TRUE(other->Connect(2));
    other->SetEcho(false);
    ASSERT_TRUE(other->SetCharacterSet("PCCP437"));
    ASSERT_TRUE(other->SendMessage(kOwnNumber, "Once, please"));
    // Counts what the first phone's simulator received, so it shows what really went over the
    // line.
    const auto commands = [&](const std::string& line) {
        const auto all = network.First().ReceivedCommands();
        return std::count(all.begin(), all.end(), line);
    };
    // The three stored messages fill slots 1 to 3, so the new one is in slot 4 and its three
    // indications cause three reads. The driver must be idle as well, or a reply to the last read
    // could still be on its way when the count is taken.
    ASSERT_TRUE(WaitUntil([&] { return commands("AT+CMGR=4") == 3 && !form.MM->Busy(); }, 10s));
    EXPECT_EQ(commands(std::string("AT+CMGS=") + kOtherNumber), 1);
    std::string number, timestamp, text;
    bool unread = false;
    EXPECT_TRUE(WaitUntil([&] { return other->ReadMessage(1, unread, number, timestamp, text); }));
    // Slot 1 has just been filled by the one reply; a second would be in slot 2.
    EXPECT_FALSE(other->ReadMessage(2, unread, number, timestamp, text)) << "a second reply";
}

}  // namespace
