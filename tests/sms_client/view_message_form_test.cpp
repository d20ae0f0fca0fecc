// Opening the View and Create windows from the main window.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "create_message_form.h"
#include "main_form_fixture.h"
#include "view_message_form.h"

namespace {

// Copies of what the View window held while open, so the checks don't need the dialog after the
// click returns.
struct Shown {
    QString title, from, to, text, hex;
};

class ViewMessageTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // The message sits at index 3 but in row 0, so a View that read by row number would not
        // ask for AT+CMGR=3.
        ConnectListing(
            ListedMessage(3, "REC UNREAD", "5559876543", "07/04/30,14:05:09-20", "Hello"));
        onModal = [this](QDialog& dialog) {
            auto& view = dynamic_cast<ViewMessageForm&>(dialog);
            shown = {view.windowTitle(), view.uxFromValue->text(), view.uxToValue->text(),
                     view.uxSMS->toPlainText(), view.uxSMSHex->toPlainText()};
        };
        Select(0);
    }
    Shown shown;
};

// The same read command has two answers, one for plain text and one for the HEX character set. The
// sender read has a leading 1 that the listed one lacks, so the From value shows which of the two
// was used.
TEST_F(ViewMessageTest, ShowsTheMessageAsTextAndAsHex) {
    port->answers["AT+CMGR=3"] =
        ReadAnswer("REC READ", "15559876543", "07/04/30,14:05:09-20", "Hello \x81");
    port->hexAnswers["AT+CMGR=3"] =
        ReadAnswer("REC READ", "15559876543", "07/04/30,14:05:09-20", "48656C6C6F2081");
    form->uxViewButton_Click();
    ASSERT_EQ(modalsShown, 1);
    EXPECT_EQ(shown.title, "View Message");
    EXPECT_EQ(shown.from, "1-555-987-6543");
    EXPECT_EQ(shown.to, "555-123-4567");
    EXPECT_EQ(shown.text, QString::fromUtf8("Hello ü"));
    EXPECT_EQ(shown.hex, "48656C6C6F2081");
    EXPECT_EQ(Row(0)[1], "Unread") << "the list keeps what it showed";
    // Gives the position of the first such line at or after `from`, or the number of written lines
    // when there is none.
    const auto at = [&](const std::string& line, std::size_t from) {
        return std::find(port->written.begin() + from, port->written.end(), line) -
               port->written.begin();
    };
    const auto firstRead = at("AT+CMGR=3", 0);
    // The search starts one line before the read, so the character set must be chosen directly
    // before it; an earlier choice is not found and the check fails.
    EXPECT_LT(at("AT+CSCS=\"PCCP437\"", firstRead - 1), firstRead);
    // HEX has to be chosen after the first read and before the second.
    EXPECT_LT(at("AT+CSCS=\"HEX\"", firstRead), at("AT+CMGR=3", firstRead + 1));
}

TEST_F(ViewMessageTest, FailedReadingsAndNoOwnNumberLeaveTheirPlacesEmpty) {
    // An answer without a number, set after the connect, leaves the To value empty.
    port->answers["AT+CNUM"] = Ok();
    port->answers["AT+CMGR=3"] = ReadAnswer("REC READ", "+15559876543", "07/04/30", "Hello");
    // Only the hex reading fails; the text already read must still be shown.
    port->hexAnswers["AT+CMGR=3"] = "\r\n+CMS ERROR: 321\r\n";
    form->MM->SetDeadlines(
        {std::chrono::milliseconds(300), std::chrono::seconds(1), std::chrono::seconds(1)});
    form->uxViewButton_Click();
    ASSERT_EQ(modalsShown, 1);
    EXPECT_EQ(shown.to, "");
    // Twelve characters with the plus, so no dashes are put in.
    EXPECT_EQ(shown.from, "+15559876543");
    EXPECT_EQ(shown.text, "Hello");
    EXPECT_EQ(shown.hex, "");
}

TEST(ViewMessageFormTest, HasItsLayoutAndCloses) {
    ViewMessageForm form;
    form.show();
    EXPECT_EQ(form.size(), QSize(409, 264));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.uxSMSHex->geometry(), QRect(8, 144, 393, 81));
    EXPECT_EQ(form.uxCloseButton->text(), "Close");
    form.uxCloseButton->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainFormTest, CreateOpensWithTheOwnNumberFormatted) {
    ConnectListing();
    QString from;
    bool textSelected = false;
    // The locals can be captured by reference because the handler runs within the click below; the
    // count of one modal proves that it ran.
    onModal = [&](QDialog& dialog) {
        auto& create = dynamic_cast<CreateMessageForm&>(dialog);
        from = create.uxFromValue->text();
        // Plain text has to be the choice a new message starts with.
        textSelected = create.uxText->isChecked();
    };
    form->uxCreateButton_Click();
    ASSERT_EQ(modalsShown, 1);
    EXPECT_EQ(from, "555-123-4567");
    EXPECT_TRUE(textSelected);
}

}  // namespace
