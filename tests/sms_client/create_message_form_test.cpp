// The Create window: its choices and limits, its sends and its warnings.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "create_message_form.h"
#include "fake_modem_port.h"
#include "limited_text_box.h"
#include "window_test_support.h"

namespace {

// Puts a real form on a real Telvara whose port is a fake that records what is written. The modem
// owns the port, so the raw pointer is good only while modem lives. Members are destroyed in
// reverse order, which takes the form down before the modem it was built on, and the box recorder
// last.
class CreateMessageFormTest : public ::testing::Test {
protected:
    CreateMessageFormTest() {
        ProgramEventPump().ResetQuitForTesting();
        auto owned = std::make_unique<FakeModemPort>();
        // The pointer must be taken before the move below, which leaves owned empty.
        port = owned.get();
        modem = std::make_unique<Telvara>(std::move(owned), ProgramEventPump());
        modem->Connect(1);
        // Connect's own "AT"; what follows is the window's.
        EXPECT_EQ(port->written, std::vector<std::string>{"AT"});
        port->written.clear();
        form = std::make_unique<CreateMessageForm>(*modem);
        form->show();
    }
    // Fills both fields without sending. Tests that need another choice set it first, since a
    // change of choice can cut the text.
    void Type(const QString& to, const QString& text) {
        form->uxToValue->setText(to);
        form->uxSMS->setPlainText(text);
    }

    MessageBoxRecorder boxes;
    FakeModemPort* port = nullptr;
    std::unique_ptr<Telvara> modem;
    std::unique_ptr<CreateMessageForm> form;
};

// An empty message already counts as one part.
TEST_F(CreateMessageFormTest, LoadsEmptyWithTextSelected) {
    EXPECT_EQ(form->windowTitle(), "Create Message");
    EXPECT_EQ(form->size(), QSize(409, 264));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->uxText->isChecked());
    EXPECT_EQ(form->uxCountLabel->text(), QString::fromUtf8("0 / 160 · 1 part"));
    EXPECT_EQ(form->uxToValue->text(), "");
    EXPECT_EQ(form->uxFromLabel->text(), "From:");
    EXPECT_EQ(form->uxHex7->text(), "7-Bit Hex");
    EXPECT_EQ(form->uxHex8->geometry(), QRect(336, 32, 65, 17));
    EXPECT_EQ(form->uxSendButton->text(), "Send");
    EXPECT_EQ(form->uxSMS->geometry(), QRect(8, 56, 393, 169));
}

// The limits are 320 digits for 7-Bit Hex and 280 for 8-Bit Hex, which at two digits an octet is
// 160 and 140 octets. The 300 characters fit the first and survive the change to Text; the 400 are
// cut to 320, then to 280. Going back to Text does not restore what was cut.
TEST_F(CreateMessageFormTest, EachChoiceCutsTheMessageToItsLimit) {
    form->uxHex7->setChecked(true);
    form->uxSMS->setPlainText(QString(300, QLatin1Char('A')));
    form->uxText->setChecked(true);
    EXPECT_EQ(form->uxSMS->Text().size(), 300) << "a text takes what any hex choice holds";
    form->uxSMS->setPlainText(QString(400, QLatin1Char('B')));
    form->uxHex7->setChecked(true);
    EXPECT_EQ(form->uxSMS->Text().size(), 320);
    form->uxText->setChecked(true);
    form->uxHex7->setChecked(true);
    EXPECT_EQ(form->uxSMS->Text().size(), 320) << "the cut characters are gone";
    EXPECT_EQ(form->uxSMS->MaxLength(), 320);
    form->uxHex8->setChecked(true);
    EXPECT_EQ(form->uxSMS->Text().size(), 280);
    // isVisibleTo asks about the label's own state within the form, whether or not the form itself
    // is on screen.
    EXPECT_FALSE(form->uxCountLabel->isVisibleTo(form.get())) << "the count is a text's";
    EXPECT_TRUE(boxes.boxes.empty()) << "a choice's cut is its own rule";
}

// With 318 of 320 places taken, an insertion of five characters is not refused whole: its first
// two go in. The cursor is moved because setPlainText leaves it at the start, where the digits
// would land in front.
TEST_F(CreateMessageFormTest, TypingStopsAtTheLimit) {
    form->uxHex7->setChecked(true);
    form->uxSMS->setPlainText(QString(318, QLatin1Char('x')));
    form->uxSMS->moveCursor(QTextCursor::End);
    form->uxSMS->insertPlainText("12345");
    EXPECT_EQ(form->uxSMS->Text(), QString(318, QLatin1Char('x')) + "12");
}

struct Send {
    const char* name;
    // A pointer to member lets the table name a button before any form exists; the test applies it
    // to its own form.
    QRadioButton* CreateMessageForm::*choice;
    const char* to;
    const char* text;
    std::vector<std::string> written;
};

class CreateMessageSendTest : public CreateMessageFormTest,
                              public ::testing::WithParamInterface<Send> {};

TEST_P(CreateMessageSendTest, SendsAndCloses) {
    const Send& c = GetParam();
    (form.get()->*c.choice)->setChecked(true);
    Type(QString::fromUtf8(c.to), QString::fromUtf8(c.text));
    form->uxSendButton_Click();
    // The whole list is compared, so an extra command or a changed order fails as well.
    EXPECT_EQ(port->written, c.written);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
}

// Dashes are dropped from the number and a leading plus is kept. Hex8 switches to PDU mode and
// back to text mode afterwards. Its AT+CMGS takes the count of octets without the leading 00 for
// the service centre: 18 octets in "Hello" give 17, and 13 in the empty message give 12. In the
// PDU the number's digits are swapped in pairs, 5551234567 becoming 5515325476, and 05 before the
// data is its length in octets.
INSTANTIATE_TEST_SUITE_P(
    Choices, CreateMessageSendTest,
    ::testing::Values(Send{"Text",
                           &CreateMessageForm::uxText,
                           "555-123-4567",
                           "Grüße",
                           {"AT+CSCS=\"PCCP437\"", "AT+CMGF=1", "AT+CMGS=5551234567",
                            "Gr\x81\xe1"
                            "e"}},
                      Send{"EmptyText",
                           &CreateMessageForm::uxText,
                           "+15551234567",
                           "",
                           {"AT+CSCS=\"PCCP437\"", "AT+CMGF=1", "AT+CMGS=+15551234567", ""}},
                      Send{"Hex7",
                           &CreateMessageForm::uxHex7,
                           "123",
                           "48656C6C6F",
                           {"AT+CSCS=\"HEX\"", "AT+CMGF=1", "AT+CMGS=123", "48656C6C6F"}},
                      Send{"Hex8",
                           &CreateMessageForm::uxHex8,
                           "555-123-4567",
                           "48656C6C6F",
                           {"AT+CMGF=0", "AT+CMGS=17", "0001030A91551532547600F50548656C6C6F",
                            "AT+CMGF=1"}},
                      Send{"Hex8Empty",
                           &CreateMessageForm::uxHex8,
                           "5551234567",
                           "",
                           {"AT+CMGF=0", "AT+CMGS=12", "0001030A91551532547600F500", "AT+CMGF=1"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    QRadioButton* CreateMessageForm::*choice;
    const char* to;
    const char* text;
    // Only the beginning is compared, so the rest of the warning can be reworded freely.
    const char* warningStart;
};

class CreateMessageRefusalTest : public CreateMessageFormTest,
                                 public ::testing::WithParamInterface<Refusal> {};

// The input is checked before the first command, so a refusal leaves the modem's mode and
// character set as they were. The message stays in the box to be corrected.
TEST_P(CreateMessageRefusalTest, WarnsSendsNothingAndStaysOpen) {
    const Refusal& c = GetParam();
    (form.get()->*c.choice)->setChecked(true);
    Type(QString::fromUtf8(c.to), QString::fromUtf8(c.text));
    form->uxSendButton_Click();
    EXPECT_TRUE(port->written.empty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromUtf8(c.warningStart)))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->uxSMS->Text(), QString::fromUtf8(c.text));
}

// "--" counts as blank because dashes are dropped. "Hello" is both odd in length and not hex, and
// the warning about digits wins. The last row has good data, AB, but six digits in To; 7-Bit Hex
// has no such rule and sends to 123.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CreateMessageRefusalTest,
    ::testing::Values(
        Refusal{"OnlyDashes", &CreateMessageForm::uxText, "--", "Hi", "To field must not be blank"},
        Refusal{"NotAPhoneNumber", &CreateMessageForm::uxText, "555 CALL", "Hi",
                "The To field must be a phone number"},
        Refusal{"Hex7NotHex", &CreateMessageForm::uxHex7, "123", "Hello",
                "The message must hold hex digits only"},
        Refusal{"Hex7Odd", &CreateMessageForm::uxHex7, "123", "48656",
                "7-Bit Hex needs an even number"},
        Refusal{"Hex8Odd", &CreateMessageForm::uxHex8, "5551234567", "ABC",
                "8-Bit Hex needs an even number"},
        Refusal{"Hex8NotTenDigits", &CreateMessageForm::uxHex8, "555123", "AB",
                "8-Bit Hex needs a To number of exactly ten digits"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first command is refused, so neither the mode nor the message may follow it.
TEST_F(CreateMessageFormTest, FailedCharacterSetWarnsAndSendsNothing) {
    port->answers["AT+CSCS=\"PCCP437\""] = "\r\nERROR\r\n";
    Type("123", "Hi");
    form->uxSendButton_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Error setting character set"});
    EXPECT_EQ(port->written, std::vector<std::string>{"AT+CSCS=\"PCCP437\""});
    EXPECT_TRUE(form->isVisible());
}

// The second click starts again from the character set instead of resuming at the failed command,
// hence two of each.
TEST_F(CreateMessageFormTest, FailedTextSendStaysOpenAndSendAgainRepeatsEverything) {
    port->answers["AT+CMGS=123"] = "\r\n+CMS ERROR: 500\r\n";
    Type("123", "Hi");
    form->uxSendButton_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Error sending message"});
    EXPECT_TRUE(form->isVisible());
    form->uxSendButton_Click();
    EXPECT_EQ(port->Count("AT+CSCS=\"PCCP437\""), 2);
    EXPECT_EQ(port->Count("AT+CMGS=123"), 2);
    EXPECT_EQ(form->uxSMS->Text(), "Hi");
}

// Here the failure is in the report after the message was handed over. Unlike a failed text, a
// failed 8-Bit Hex send closes the form, and only the Rejected result tells it from a success.
TEST_F(CreateMessageFormTest, FailedHexSendWarnsThenCloses) {
    port->sentReport = "\r\n+CMS ERROR: 304\r\n";
    form->uxHex8->setChecked(true);
    Type("5551234567", "00");
    form->uxSendButton_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Error sending message"});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

}  // namespace
