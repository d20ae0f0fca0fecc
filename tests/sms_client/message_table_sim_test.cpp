// Messages as phones send them, through the modem simulator: for each, the row it gets, View's
// two boxes, and what Auto-Reply sends back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTreeWidget>

#include "clock.h"
#include "main_form.h"
#include "modem_sim_process.h"
#include "pdu_mode_exchanges.h"
#include "qt_serial_port_control.h"
#include "sms/coding.h"
#include "sms/hex_text.h"
#include "view_message_form.h"
#include "window_test_support.h"

namespace {

using namespace std::chrono_literals;

const char* const kOwnNumber = "5551230001";
const char* const kOtherNumber = "5551230002";
// The time is the one SetUp pins as now, so the two have to be changed together.
const std::string kReplyHead = "Message Received Successfully at 30 Apr 2007 14:05:09: ";

// The loop ends at the first whole sentence that reaches 400 characters: ten lines of 23 and eight
// of 24 make 422. At 153 characters a part that is three parts, which the cases index as 0 to 2.
// The numbering makes each part's text different, so parts joined in the wrong order show.
const std::string kLongGsm = [] {
    std::string text;
    for (int i = 0; text.size() < 400; ++i) text += "Line " + std::to_string(i) + " of a long note. ";
    return text;
}();
// 12 times 18 characters is 216 UCS-2 units; at 67 a part that makes four parts, so
// PartStoredTwice may use indexes up to 3.
const std::string kLongUcs2 = [] {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "Привет, как дела? ";
    return text;
}();

// The SMS-SUBMIT PDUs of a text to the client's modem, in part order.
std::vector<sms::EncodedPdu> PartsOf(const std::string& text) {
    // The result is dereferenced unchecked, so pass only text that can be encoded.
    return sms::EncodeSubmitText(kOwnNumber, text, {42})->pdus;
}

// For 8-bit data the text field carries hex digits, two to a byte. The one case using this
// includes the bytes 00 and FF, which must come through as digits and not as characters.
sms::EncodedPdu DataPdu(const std::string& hex) {
    sms::SubmitMessage m;
    m.destination = *sms::AddressOfText(kOwnNumber);
    m.userData.alphabet = sms::Alphabet::Data8;
    m.userData.text = hex;
    return *sms::EncodeSubmit(m);
}

// What the HEX character set shows of each part, joined: its code units as hex digits.
std::string HexOfParts(const std::vector<sms::EncodedPdu>& pdus, std::vector<int> order) {
    // `order` holds indexes into `pdus`, so a case can leave a part out ({0, 2} for PartMissing)
    // or name the parts in reading order whatever order they were sent in.
    std::string hex;
    for (const int i : order) hex += HexTextOfBytes(sms::DecodeSubmit(pdus[i].hex)->userData.units);
    return hex;
}

std::vector<int> InOrder(const std::vector<sms::EncodedPdu>& pdus) {
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(pdus.size()); ++i) order.push_back(i);
    return order;
}

struct MessageCase {
    const char* name;
    // A message given here is in the simulator before the form connects; the cases that use `sent`
    // leave it empty.
    std::string stored;                 // the simulator's message file
    std::vector<sms::EncodedPdu> sent;  // what the other phone sends, in this order
    // The first text is the index where part 1 is stored, not the lowest one: LongGsmOutOfOrder
    // sends its parts as 3, 1, 2 into slots 1, 2, 3, so its row says 2.
    QStringList row;                    // "" for the Sent column: the network's time stamp
    std::string viewText;
    std::string viewHex;
    std::string excerpt;  // the reply's quote; "-" when nothing is sent back
};

std::vector<MessageCase> Cases() {
    const auto longGsm = PartsOf(kLongGsm);
    const auto longUcs2 = PartsOf(kLongUcs2);
    const auto missing = PartsOf(kLongGsm);
    // The gap is marked in place between the parts that came, while the expected hex has no mark
    // and just joins parts 1 and 3.
    const std::string missingText =
        std::string(sms::DecodeSubmit(missing[0].hex)->userData.text) + "[part 2 of 3 missing]" +
        sms::DecodeSubmit(missing[2].hex)->userData.text;
    // The reply quotes the first ten code points, and the emoji counts as one although it takes
    // two UTF-16 units: six letters, a blank, the emoji, a blank and one Chinese character.
    const auto emoji = PartsOf("Привет 👋 你好");
    const auto euro = PartsOf("Price: 5€ [ok]");
    // The case sends the second part two times in a row; the text and the hex are still expected
    // to hold it once.
    const auto twice = PartsOf(kLongUcs2);
    return {
        {"Emoji", {}, emoji, {"1", "Unread", "555-123-0002", "", "Привет 👋 你好"},
         "Привет 👋 你好", HexOfParts(emoji, {0}), "Привет 👋 你"},
        {"ExtensionCharacters", {}, euro, {"1", "Unread", "555-123-0002", "", "Price: 5€ [ok]"},
         "Price: 5€ [ok]", HexOfParts(euro, {0}), "Price: 5€ "},
        {"LongGsmOutOfOrder", {}, {longGsm[2], longGsm[0], longGsm[1]},
         {"2", "Unread", "555-123-0002", "", QString::fromStdString(kLongGsm)}, kLongGsm,
         HexOfParts(longGsm, {0, 1, 2}), kLongGsm.substr(0, 10)},
        {"LongUcs2", {}, longUcs2, {"1", "Unread", "555-123-0002", "", QString::fromStdString(kLongUcs2)},
         kLongUcs2, HexOfParts(longUcs2, InOrder(longUcs2)),
         "Привет, ка"},
        {"PartMissing", {}, {missing[0], missing[2]},
         {"1", "Unread", "555-123-0002", "", QString::fromStdString(missingText)}, missingText,
         HexOfParts(missing, {0, 2}), kLongGsm.substr(0, 10)},
        {"PartStoredTwice", {}, {twice[0], twice[1], twice[1], twice[2], twice[3]},
         {"1", "Unread", "555-123-0002", "", QString::fromStdString(kLongUcs2)}, kLongUcs2,
         HexOfParts(twice, InOrder(twice)),
         "Привет, ка"},
        {"EightBitData", {}, {DataPdu("00FF48656C6C6F")},
         {"1", "Unread", "555-123-0002", "", "00FF48656C6C6F"}, "00FF48656C6C6F", "00FF48656C6C6F",
         "00FF48656C"},
        {"AlphanumericSender",
         "status REC UNREAD\nfrom Telvara\ntime 07/04/30,14:07:30-20\ntext Your code: 1234\n",
         {}, {"1", "Unread", "Telvara", "07/04/30,14:07:30-20", "Your code: 1234"},
         "Your code: 1234", HexTextOfBytes("Your code: 1234"), "-"},
    };
}

// Runs each case with two ends on one simulated network: the form under test on its own number's
// modem, and `other`, a plain modem client on port 2, which sends the messages and collects the
// replies.
class MessageTableTest : public ::testing::TestWithParam<MessageCase> {
protected:
    void SetUp() override {
        ProgramEventPump().ResetQuitForTesting();
        // Fixes the time quoted in the reply. It is a process-wide setting, as is the default
        // locale below, so TearDown has to undo both.
        SetLocalNowForTesting([] { return QDateTime(QDate(2007, 4, 30), QTime(14, 5, 9)); });
        // The reply's time has a month name, and the C locale spells it "Apr" on every machine.
        QLocale::setDefault(QLocale::c());
        ModemSimOptions options;
        options.messages = GetParam().stored;
        network = std::make_unique<ModemSimNetwork>(kOwnNumber, kOtherNumber, 1, 2, options);
        ASSERT_TRUE(network->Started()) << network->Error();
        form = std::make_unique<MainForm>();
        form->ListMessagesTimeout = 300;
        // PartMissing gets its final text only after this wait, so it has to stay well below the 5
        // s the test allows for the row.
        form->PartsWaitTime = 1500ms;
        form->MM->SetDeadlines({3s, 3s, 10s});
        // Stands in for running the dialog: the boxes are read at once and the View click returns
        // without a user. A dialog of another type makes the reference cast throw and fails the
        // test.
        form->ShowModalForm = [this](QDialog& dialog) {
            auto& view = dynamic_cast<ViewMessageForm&>(dialog);
            viewText = view.uxSMS->toPlainText().toStdString();
            viewHex = view.uxSMSHex->toPlainText().toStdString();
        };
        form->uxConnectButton_Click();
        // Ticked before `other` sends anything, so each sent message arrives with Auto-Reply on.
        form->uxAutoReply->setChecked(true);
        other = std::make_unique<Telvara>(std::make_unique<QtSerialPortControl>(),
                                          ProgramEventPump());
        other->SetDeadlines({3s, 3s, 10s});
        ASSERT_TRUE(other->Connect(2));
        other->SetEcho(false);
    }
    void TearDown() override {
        // Both clients go before the network they are connected to, which is destroyed with the
        // fixture. This also runs when SetUp stopped early; resetting an empty pointer does
        // nothing.
        other.reset();
        form.reset();
        SetLocalNowForTesting({});
        QLocale::setDefault(QLocale::system());
    }

    // The texts of what the other phone has received, its long ones joined.
    std::vector<std::string> Received() {
        // Tries slots 1 to 9 of the other phone and skips those that give no entry. Items that are
        // not received messages are dropped after the joining.
        std::vector<sms::StoredPduEntry> entries;
        for (std::int16_t i = 1; i < 10; ++i) {
            sms::StoredPduEntry entry;
            if (ReadStoredEntry(*other, i, entry))
                entries.push_back(entry);
        }
        std::vector<std::string> texts;
        for (const auto& item : sms::ReadStoredMessages(entries).items)
            if (const auto* m = std::get_if<sms::ReceivedMessage>(&item))
                texts.push_back(m->message.text);
        return texts;
    }
    int Rows() const { return form->uxMessageList->topLevelItemCount(); }

    std::unique_ptr<ModemSimNetwork> network;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<Telvara> other;
    std::string viewText, viewHex;
};

TEST_P(MessageTableTest, RowViewAndReply) {
    const MessageCase& c = GetParam();
    // One call for each PDU keeps the parts arriving in the order the case lists them.
    for (const auto& pdu : c.sent) ASSERT_TRUE(SendSubmitPdus(*other, {pdu}));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }, 10s));
    // Whole (or waited for), the message has its one row, written once all its parts came.
    ASSERT_TRUE(WaitUntil([&] { return RowTexts(*form->uxMessageList, 0)[4] == c.row[4]; }, 5s));
    QStringList row = RowTexts(*form->uxMessageList, 0);
    // The network's time stamp can't be known beforehand, so only its form is checked, as in
    // 07/04/30,14:07:30-20. It is then cleared so that the whole row can be compared at once.
    if (c.row[3].isEmpty()) {
        EXPECT_TRUE(QRegularExpression(R"(^\d\d/\d\d/\d\d,\d\d:\d\d:\d\d[+-]\d\d$)").match(row[3]).hasMatch())
            << row[3].toStdString();
        row[3].clear();
    }
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(Rows(), 1);

    SelectRow(*form->uxMessageList, 0);
    form->uxViewButton_Click();
    EXPECT_EQ(viewText, c.viewText);
    EXPECT_EQ(viewHex, c.viewHex);

    if (c.excerpt == "-") {
        EXPECT_TRUE(Received().empty());
    } else {
        std::vector<std::string> replies;
        // The condition stores each poll's result, so `replies` holds what the last poll read.
        ASSERT_TRUE(WaitUntil([&] { return !(replies = Received()).empty(); }, 10s));
        ASSERT_EQ(replies.size(), 1u) << "one reply to the one message";
        // Even the emoji reply fits one UCS-2 message: 55 units of head, 11 of quote and 3 dots
        // are 69 of 70.
        EXPECT_EQ(replies[0], kReplyHead + c.excerpt + "...");
    }

    // Delete takes every stored part, copies too: a refresh lists nothing.
    form->uxDeleteButton_Click();
    EXPECT_EQ(Rows(), 0);
    // The check above sees only the window. Connecting again reads the modem's store, where a part
    // left behind would come back as a row.
    form->uxDisconnectButton_Click();
    form->uxConnectButton_Click();
    EXPECT_EQ(Rows(), 0);
}

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Messages, MessageTableTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
