// The Create window's "Text": any text, in text mode when one code page 437 message carries it,
// else as the PDU parts of one message; its bound of ten parts, its count and its warning.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include "create_message_form.h"
#include "fake_modem_port.h"
#include "limited_text_box.h"
#include "sms/coding.h"
#include "window_test_support.h"

namespace {

// The count is of repetitions, not of characters: "0123456789" taken 40 times gives 400
// characters. Decoding from UTF-8 comes first, so a letter such as Ж is one UTF-16 unit and 75 of
// them measure 75.
QString Repeated(const char* utf8, int times) {
    return QString::fromUtf8(utf8).repeated(times);
}

// The window is on the screen with a connected modem before a test body starts. Members are
// destroyed in reverse order: the form goes before the modem it refers to, and the box recorder
// outlives both.
class CreateTextTest : public ::testing::Test {
protected:
    CreateTextTest() {
        ProgramEventPump().ResetQuitForTesting();
        auto owned = std::make_unique<FakeModemPort>();
        // The plain pointer must be taken before the move, which leaves `owned` empty. The modem
        // owns the port from then on, so `port` is good for as long as `modem` lives.
        port = owned.get();
        modem = std::make_unique<Telvara>(std::move(owned), ProgramEventPump());
        modem->Connect(1);
        // Connect's own "AT"; what follows is the window's.
        EXPECT_EQ(port->written, std::vector<std::string>{"AT"});
        // Clearing here lets a test compare `written` with exactly the lines the window sends.
        port->written.clear();
        form = std::make_unique<CreateMessageForm>(*modem);
        form->show();
    }
    // Adds text at the cursor's place, as typing or a paste does: at the end, or at `at`.
    void Insert(const QString& text, int at = -1) {
        form->uxSMS->moveCursor(QTextCursor::End);
        if (at >= 0) {
            // textCursor() gives a copy, so moving it changes nothing in the box until
            // setTextCursor puts it back.
            QTextCursor cursor = form->uxSMS->textCursor();
            cursor.setPosition(at);
            form->uxSMS->setTextCursor(cursor);
        }
        form->uxSMS->insertPlainText(text);
    }

    MessageBoxRecorder boxes;
    FakeModemPort* port = nullptr;
    std::unique_ptr<Telvara> modem;
    std::unique_ptr<CreateMessageForm> form;
};

// One text to send and what the count label and the modem must then show.
struct TextSend {
    const char* name;
    QString text;
    // When this is true the test compares the whole text-mode exchange and returns, so `alphabet`
    // is not looked at for that row.
    bool textMode;
    sms::Alphabet alphabet;
    int parts;
    const char* count;
};

class CreateTextSendTest : public CreateTextTest, public ::testing::WithParamInterface<TextSend> {
};

TEST_P(CreateTextSendTest, SendsTheWholeTextAsOneMessage) {
    const TextSend& c = GetParam();
    form->uxToValue->setText("555-123-0002");
    form->uxSMS->setPlainText(c.text);
    EXPECT_EQ(form->uxCountLabel->text(), QString::fromUtf8(c.count));
    EXPECT_TRUE(form->uxCountLabel->isVisibleTo(form.get()));
    form->uxSendButton_Click();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.Texts().join(", ").toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    if (c.textMode) {
        // The number loses its hyphens on the way: 555-123-0002 goes out as 5551230002. The text
        // can be compared as UTF-8 because the rows in text mode hold plain ASCII, whose bytes are
        // the same in code page 437.
        EXPECT_EQ(port->written, (std::vector<std::string>{"AT+CSCS=\"PCCP437\"", "AT+CMGF=1",
                                                           "AT+CMGS=5551230002",
                                                           c.text.toStdString()}));
        return;
    }
    // PDU mode and back, one AT+CMGS and its PDU for each part; no character set is chosen.
    const auto& w = port->written;
    // Two mode switches and a pair of lines for each part: three parts make 2 + 2 * 3 = 8 lines.
    // This has to stop the test when it fails, since the loop indexes by the same sum, w[1], w[3],
    // w[5] for the commands and w[2], w[4], w[6] for the PDUs.
    ASSERT_EQ(w.size(), 2u + 2u * c.parts);
    EXPECT_EQ(w.front(), "AT+CMGF=0");
    EXPECT_EQ(w.back(), "AT+CMGF=1");
    std::string joined;
    std::optional<int> reference;
    for (int i = 0; i < c.parts; ++i) {
        const std::string& hex = w[2 + 2 * i];
        const auto submit = sms::DecodeSubmit(hex);
        ASSERT_TRUE(submit) << submit.error;
        // In PDU mode the command announces the length of the transport PDU and not the number of
        // hex digits, so it is worked out again from the PDU that was sent.
        EXPECT_EQ(w[1 + 2 * i], "AT+CMGS=" + std::to_string(*sms::TpduLength(hex)));
        EXPECT_EQ(submit->destination.text, "5551230002");
        EXPECT_EQ(submit->userData.alphabet, c.alphabet);
        const auto& part = submit->userData.concatenation;
        // A message in one part must carry no concatenation header, which would take room from its
        // text.
        ASSERT_EQ(part.has_value(), c.parts > 1);
        if (part) {
            EXPECT_EQ(part->count, c.parts);
            EXPECT_EQ(part->sequence, i + 1);
            // The first part is compared with itself and so passes; it sets the reference that
            // later parts must repeat for the receiver to join them.
            EXPECT_EQ(part->reference, reference.value_or(part->reference)) << "one reference";
            reference = part->reference;
        }
        joined += submit->userData.text;
    }
    EXPECT_EQ(QString::fromStdString(joined), c.text);
}

// The counts follow the room in a part. One GSM message holds 160, but each part of a longer one
// holds 153, so 161 characters show 306 and 400 show 459. For UCS2 the figures are 70 and 67. Some
// characters count twice: "Price: 5 €" has ten characters and counts 11, since the euro sign takes
// two GSM places, and the emoji takes two UTF-16 units, so "Hi 👋" counts 5. The last two rows fill
// ten parts exactly.
INSTANTIATE_TEST_SUITE_P(
    Texts, CreateTextSendTest,
    ::testing::Values(
        TextSend{"PlainFitsOneMessage", Repeated("x", 62), true, sms::Alphabet::Gsm7, 1,
                 "62 / 160 · 1 part"},
        TextSend{"PlainOneFullMessage", Repeated("y", 160), true, sms::Alphabet::Gsm7, 1,
                 "160 / 160 · 1 part"},
        TextSend{"Cyrillic", QString::fromUtf8("Привет, мир"), false, sms::Alphabet::Ucs2, 1,
                 "11 / 70 · 1 part"},
        TextSend{"Emoji", QString::fromUtf8("Hi 👋"), false, sms::Alphabet::Ucs2, 1,
                 "5 / 70 · 1 part"},
        TextSend{"EuroSign", QString::fromUtf8("Price: 5 €"), false, sms::Alphabet::Gsm7, 1,
                 "11 / 160 · 1 part"},
        TextSend{"LineBreak", QString::fromUtf8("Line one\nLine two"), false,
                 sms::Alphabet::Gsm7, 1, "17 / 160 · 1 part"},
        TextSend{"OneBeyondOneMessage", Repeated("z", 161), false, sms::Alphabet::Gsm7, 2,
                 "161 / 306 · 2 parts"},
        TextSend{"FourHundredCharacters", Repeated("0123456789", 40), false, sms::Alphabet::Gsm7,
                 3, "400 / 459 · 3 parts"},
        TextSend{"CyrillicTwoParts", Repeated("Ж", 75), false, sms::Alphabet::Ucs2, 2,
                 "75 / 134 · 2 parts"},
        TextSend{"TenPartsGsm", Repeated("x", 1530), false, sms::Alphabet::Gsm7, 10,
                 "1530 / 1530 · 10 parts"},
        TextSend{"TenPartsUcs2", Repeated("Ж", 670), false, sms::Alphabet::Ucs2, 10,
                 "670 / 670 · 10 parts"}),
    [](const auto& info) { return std::string(info.param.name); });

// `notFit` counts characters as a reader sees them, so an emoji is 1 although it takes two UTF-16
// units.
struct Overflow {
    const char* name;
    QString before;  // in the box already
    QString added;   // typed or pasted at its end
    QString kept;    // what the box then holds
    int notFit;      // the characters the warning names
    int at = -1;     // where it was added; -1: at the end
};

class CreateTextOverflowTest : public CreateTextTest,
                               public ::testing::WithParamInterface<Overflow> {};

TEST_P(CreateTextOverflowTest, KeepsWhatFitsAndSaysHowMuchDidNot) {
    const Overflow& c = GetParam();
    form->uxSMS->setPlainText(c.before);
    // The starting text must fit without a warning; otherwise the box checked below could belong
    // to it and not to the insertion.
    ASSERT_TRUE(boxes.boxes.empty());
    Insert(c.added, c.at);
    // The cut is checked right after the insertion, while the warning may come later through the
    // event loop and is waited for.
    EXPECT_EQ(form->uxSMS->Text(), c.kept);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes.empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("%1 did not fit: a message takes at most 10 parts (1,530 "
                             "characters of the GSM alphabet, 670 others).")
                  .arg(c.notFit == 1 ? QStringLiteral("1 character")
                                     : QStringLiteral("%1 characters").arg(c.notFit)));
}

// Beyond ten parts: 1600 - 1530 leaves 70 out. One Ж turns the whole text to UCS2 with its bound
// of 670, so after 660 x just ten more fit, and after 1500 x none do. The emoji needs two units
// where 669 leave one, so it is refused whole. In the middle, 6 + 1500 + 4 characters leave 20 of
// 1530, and 602 leave 68 of 670, so 12 of the 80 are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, CreateTextOverflowTest,
    ::testing::Values(
        Overflow{"PasteBeyondTenParts", "", Repeated("x", 1600), Repeated("x", 1530), 70},
        Overflow{"TypedAtTheBound", Repeated("x", 1530), "ab", Repeated("x", 1530), 2},
        Overflow{"PasteTurnsTheTextToUcs2", Repeated("x", 660), Repeated("Ж", 20),
                 Repeated("x", 660) + Repeated("Ж", 10), 10},
        Overflow{"PasteThatCannotFitAtAll", Repeated("x", 1500), QString::fromUtf8("Привет"),
                 Repeated("x", 1500), 6},
        Overflow{"EmojiNeverHalved", Repeated("Ж", 669), QString::fromUtf8("👋"),
                 Repeated("Ж", 669), 1},
        // In the middle: the text after the cursor stays whole and counts.
        Overflow{"PasteInTheMiddle", "start " + Repeated("x", 1500) + " end", Repeated("y", 40),
                 "start " + Repeated("y", 20) + Repeated("x", 1500) + " end", 20, 6},
        Overflow{"PasteInTheMiddleTurnsItToUcs2", "a" + Repeated("x", 600) + "z",
                 Repeated("Ж", 80), "a" + Repeated("Ж", 68) + Repeated("x", 600) + "z", 12, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreateTextTest, CountFollowsTheTextAndShowsForTextOnly) {
    Insert(Repeated("x", 160));
    EXPECT_EQ(form->uxCountLabel->text(), QString::fromUtf8("160 / 160 · 1 part"));
    // The euro sign adds two to the full 160, which makes 162 and starts a second part, and with
    // it the bound shown becomes 2 * 153 = 306.
    Insert(QString::fromUtf8("€"));
    EXPECT_EQ(form->uxCountLabel->text(), QString::fromUtf8("162 / 306 · 2 parts"));
    form->uxHex7->setChecked(true);
    EXPECT_FALSE(form->uxCountLabel->isVisibleTo(form.get()));
    form->uxText->setChecked(true);
    EXPECT_TRUE(form->uxCountLabel->isVisibleTo(form.get()));
    // Left of Send, below the text box: no control of the window moves for it.
    EXPECT_EQ(form->uxCountLabel->geometry(), QRect(8, 236, 304, 17));
    EXPECT_FALSE(form->uxCountLabel->geometry().intersects(form->uxSMS->geometry()));
    EXPECT_FALSE(form->uxCountLabel->geometry().intersects(form->uxSendButton->geometry()));
}

// A long text whose second part the network refuses: the message failed as a whole, though the
// first part went, and a later one might have.
TEST_F(CreateTextTest, APartRefusedInTheMiddleFailsTheWholeSend) {
    int pdus = 0;
    port->onWritten = [&](const std::string& line) {
        // Commands are passed over so that PDUs alone are counted. A PDU is hex digits and cannot
        // begin with "AT".
        if (line.starts_with("AT"))
            return;
        ++pdus;
        // The port runs this hook before it makes its answer, so the report set here answers the
        // very PDU that was just written.
        port->sentReport = pdus == 2 ? "\r\n+CMS ERROR: 500\r\n" : "\r\n+CMGS: 7\r\n\r\nOK\r\n";
    };
    form->uxToValue->setText("123");
    form->uxSMS->setPlainText(Repeated("x", 400));  // three parts
    form->uxSendButton_Click();
    // Whether the third part is still tried after the refusal is left open; the test asks only
    // that the second was reached.
    EXPECT_GE(pdus, 2);
    EXPECT_EQ(boxes.Texts(), QStringList{"Error sending message"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(port->written.back(), "AT+CMGF=1") << "back in text mode";
}

// The same failure for a text of one part: Cyrillic goes as a PDU even when it is short, so the
// way back to text mode matters here too.
TEST_F(CreateTextTest, FailedPduSendWarnsAndStaysOpen) {
    port->sentReport = "\r\n+CMS ERROR: 500\r\n";
    form->uxToValue->setText("123");
    form->uxSMS->setPlainText(QString::fromUtf8("Привет"));
    form->uxSendButton_Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Error sending message"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(port->written.back(), "AT+CMGF=1") << "back in text mode";
}

}  // namespace
