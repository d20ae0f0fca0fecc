// The message list: the refresh, the new-message poll, auto-reply and delete.
#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include "main_form_fixture.h"
#include "sms/coding.h"
#include "sms/timestamp_text.h"

namespace {

TEST_F(MainFormTest, ANewMessageGetsItsRowFromThePoll) {
    ConnectListing(kTwoMessages);
    port->answers["AT+CMGR=2"] =
        ReadAnswer("REC UNREAD", "5550001111", "07/05/01,09:00:00-20", "Second try");
    const auto beforeThePoll = static_cast<std::ptrdiff_t>(port->written.size());
    port->Arrive("\r\n+CMTI: \"SM\",2\r\n");
    port->Arrive("\r\n+CMTI: \"SM\",7\r\n");  // not stored: its read fails
    port->answers["AT+CMGR=7"] = "\r\n+CMS ERROR: 321\r\n";
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 3; }));
    // Index 2 was rewritten in place; index 7 is new, with nothing read.
    EXPECT_EQ(Row(1),
              (QStringList{"2", "Unread", "555-000-1111", "07/05/01,09:00:00-20", "Second try"}));
    EXPECT_EQ(Row(2), (QStringList{"7", "Read", "", "", ""}));
    EXPECT_EQ(form->uxStatusBar->text(), "Updating Index 7...");
    // The poll sets the character set itself, after the indication and before the read.
    const auto at = [&](const std::string& line) {
        return std::find(port->written.begin() + beforeThePoll, port->written.end(), line) -
               port->written.begin();
    };
    EXPECT_LT(at("AT+CSCS=\"PCCP437\""), at("AT+CMGR=2"));
}

// A stranger's sender and text: controls and bidirectional overrides show as escapes, so a row
// can neither drive anything nor turn its columns around.
TEST_F(MainFormTest, AStrangersControlsShowAsEscapesInTheRow) {
    const sms::Address sender{"Bank\nCall", sms::kAlphanumericType};
    const auto pdus = sms::EncodeDeliverText(sender, {2007, 4, 30, 14, 5, 9, 0},
                                             "Pay \x1B[2J now \u202Etxt.exe", 0);
    ASSERT_TRUE(pdus && pdus->size() == 1u);
    port->answers["AT+CMGL=4"] = "\r\n+CMGL: 1,0,," + std::to_string(pdus->front().length) +
                                 "\r\n" + pdus->front().hex + "\r\n\r\nOK\r\n";
    form->uxConnectButton_Click();
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0).at(2), "Bank\\nCall");
    EXPECT_EQ(Row(0).at(4), "Pay \\e[2J now \\u202etxt.exe");
}

// A status report stored beside a message has its own row, in the columns' forms.
TEST_F(MainFormTest, AStoredStatusReportHasARowOfItsOwn) {
    sms::StatusReport report;
    report.messageReference = 7;
    report.recipient = *sms::AddressOfText("5551230002");
    report.serviceCentreTime = sms::TimestampOfModemText("07/05/01,09:00:00+08");
    report.dischargeTime = sms::TimestampOfModemText("07/05/01,09:00:05+08");
    report.status = 0x22;
    const auto pdu = sms::EncodeStatusReport(report);
    ASSERT_TRUE(pdu) << pdu.error;
    const auto message = sms::EncodeDeliverText(*sms::AddressOfText("5559876543"),
                                                sms::TimestampOfModemText("07/04/30,14:05:09-20"),
                                                "Hello", 0);
    ASSERT_TRUE(message && message->size() == 1u);
    const auto entry = [](int index, int stat, const sms::EncodedPdu& p) {
        return "\r\n+CMGL: " + std::to_string(index) + "," + std::to_string(stat) + ",," +
               std::to_string(p.length) + "\r\n" + p.hex + "\r\n";
    };
    port->answers["AT+CMGL=4"] = entry(1, 1, message->front()) + entry(3, 0, *pdu) + Ok();
    ConnectListing();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0), (QStringList{"1", "Read", "555-987-6543", "07/04/30,14:05:09-20", "Hello"}));
    EXPECT_EQ(Row(1), (QStringList{"3", "Unread", "555-123-0002", "07/05/01,09:00:05+08",
                                   "Status report: no response from the recipient (reference 7)"}));
}

// An entry that does not read, its PDU line or its PDU, keeps a row under its index, as a read
// that failed does, and the entries after it are listed.
TEST_F(MainFormTest, AnEntryThatDoesNotReadKeepsARowOfItsIndex) {
    const auto message = sms::EncodeDeliverText(*sms::AddressOfText("5559876543"),
                                                sms::TimestampOfModemText("07/04/30,14:05:09-20"),
                                                "Hello", 0);
    ASSERT_TRUE(message && message->size() == 1u);
    const auto header = [](int index, int length) {
        return "\r\n+CMGL: " + std::to_string(index) + ",1,," + std::to_string(length) + "\r\n";
    };
    const std::string good = message->front().hex + "\r\n";
    port->answers["AT+CMGL=4"] = header(1, message->front().length) + good +
                                 header(2, 20) + "not hex at all\r\n" + header(4, 1) + "0011\r\n" +
                                 header(5, message->front().length) + good + Ok();
    ConnectListing();
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(Row(0), (QStringList{"1", "Read", "555-987-6543", "07/04/30,14:05:09-20", "Hello"}));
    EXPECT_EQ(Row(1), (QStringList{"2", "Read", "", "", ""}));
    EXPECT_EQ(Row(2), (QStringList{"4", "Read", "", "", ""}));
    EXPECT_EQ(Row(3), (QStringList{"5", "Read", "555-987-6543", "07/04/30,14:05:09-20", "Hello"}));
}

struct AutoReplyCase {
    const char* name;
    std::string sender;
    std::string text;
    const char* excerpt;  // nullptr: no reply is sent
};

class AutoReplyTest : public MainFormTest, public ::testing::WithParamInterface<AutoReplyCase> {
protected:
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        MainFormTest::TearDown();
    }
};

TEST_P(AutoReplyTest, AnswersThePhoneNumberAsRead) {
    const AutoReplyCase& c = GetParam();
    const QDateTime now(QDate(2007, 4, 30), QTime(14, 5, 9));
    SetLocalNowForTesting([now] { return now; });
    QLocale::setDefault(QLocale::c());
    ConnectListing();
    form->uxAutoReply->setChecked(true);
    port->answers["AT+CMGR=4"] = ReadAnswer("REC UNREAD", c.sender, "07/04/30,14:05:00-20", c.text);
    port->Arrive("\r\n+CMTI: \"SM\",4\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    // The row is written, then the reply sent, in the one tick that has now ended.
    if (!c.excerpt) {
        EXPECT_EQ(port->Count("AT+CMGS=" + c.sender), 0);
        return;
    }
    ASSERT_EQ(port->Count("AT+CMGS=" + c.sender), 1);
    EXPECT_EQ(port->written.back(), std::string("Message Received Successfully at ") +
                                        "30 Apr 2007 14:05:09: " + c.excerpt + "...");
}

INSTANTIATE_TEST_SUITE_P(Senders, AutoReplyTest,
                         ::testing::Values(AutoReplyCase{"TenDigits", "5559876543",
                                                         "Hello there, how are you", "Hello ther"},
                                           AutoReplyCase{"ShortTextWhole", "+15559876543", "Hi",
                                                         "Hi"},
                                           AutoReplyCase{"ControlCharactersBlanked", "5559876543",
                                                         "a\tb\x1a"
                                                         "c",
                                                         "a b c"},
                                           AutoReplyCase{"AlphanumericSenderNotAnswered", "MyBank",
                                                         "Your code", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A modem may repeat an indication and anyone may forge one: only a message that was unread
// when the poll read it is answered, so each new message gets one reply.
TEST_F(MainFormTest, AutoReplyAnswersEachNewMessageOnce) {
    ConnectListing();
    form->uxAutoReply->setChecked(true);
    port->answers["AT+CMGR=4"] =
        ReadAnswer("REC UNREAD", "5559876543", "07/04/30,14:05:00-20", "New one");
    port->answers["AT+CMGR=5"] =
        ReadAnswer("REC READ", "5551112222", "07/04/30,13:00:00-20", "Read before");
    port->answers["AT+CMGR=9"] = "\r\n+CMS ERROR: 321\r\n";
    int reads = 0;
    port->onWritten = [&](const std::string& line) {
        // Reading it made it read.
        if (line == "AT+CMGR=4" && ++reads == 2)
            port->answers[line] =
                ReadAnswer("REC READ", "5559876543", "07/04/30,14:05:00-20", "New one");
    };
    for (const char* index : {"4", "4", "5", "4", "9"})
        port->Arrive(std::string("\r\n+CMTI: \"SM\",") + index + "\r\n");
    ASSERT_TRUE(WaitUntil([&] { return port->Count("AT+CMGR=9") == 1 && !form->MM->Busy(); }));
    EXPECT_EQ(port->Count("AT+CMGR=4"), 3);
    EXPECT_EQ(port->Count("AT+CMGS=5559876543"), 1);
    EXPECT_EQ(port->Count("AT+CMGS=5551112222"), 0);
    EXPECT_EQ(Rows(), 3);
}

TEST_F(MainFormTest, DeleteRemovesTheSelectedMessageAndSelectsNoOther) {
    ConnectListing(kTwoMessages);
    Select(0);
    form->uxDeleteButton->click();
    EXPECT_EQ(port->Count("AT+CMGD=1"), 1);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0)[0], "2");
    EXPECT_TRUE(form->uxMessageList->selectedItems().isEmpty());
    // A second press has nothing to delete until the user picks a row.
    form->uxDeleteButton->click();
    EXPECT_EQ(port->Count("AT+CMGD=2"), 0);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(MainFormTest, FailedDeleteIsSilentAndKeepsTheRow) {
    ConnectListing(kTwoMessages);
    port->answers["AT+CMGD=1"] = "\r\n+CMS ERROR: 321\r\n";
    Select(0);
    form->uxDeleteButton_Click();
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainFormTest, DeleteAndViewWithoutASelectedRowDoNothing) {
    ConnectListing(kTwoMessages);
    const std::size_t before = port->written.size();
    form->uxDeleteButton_Click();
    form->uxViewButton_Click();
    EXPECT_EQ(port->written.size(), before);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(modalsShown, 0);
}

TEST_F(MainFormTest, RefreshUpdatesRowsInPlaceAndKeepsRowsNoLongerListed) {
    ConnectListing(kTwoMessages);
    port->answers["AT+CMGL=\"ALL\""] =
        ListedMessage(2, "REC READ", "15551234567", "07/04/30,15:00:00-20", "Now read") +
        ListedMessage(9, "REC UNREAD", "123", "07/05/02,10:00:00-20", "") + Ok();
    form->uxRefreshButton_Click();
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Row(0)[0], "1");
    EXPECT_EQ(Row(1),
              (QStringList{"2", "Read", "1-555-123-4567", "07/04/30,15:00:00-20", "Now read"}));
    EXPECT_EQ(Row(2), (QStringList{"9", "Unread", "123", "07/05/02,10:00:00-20", ""}));
    ExpectConnectionControls(*form, true);
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
}

TEST_F(MainFormTest, EachListedMessageRestartsTheQuietTime) {
    // A tick takes one message: six take four times the quiet time of 150 ms.
    std::string listing;
    for (int index = 1; index <= 6; ++index)
        listing += ListedMessage(index, "REC READ", "5559876543", "07/04/30,14:05:09-20",
                                 "Message " + std::to_string(index));
    ConnectListing(listing);
    ASSERT_EQ(Rows(), 6);
    EXPECT_EQ(Row(5)[4], "Message 6");
}

// A modem that ends its listing with no final result: the last text is whole once the quiet
// time has passed.
TEST_F(MainFormTest, ListingWithoutFinalResultKeepsItsLastMessage) {
    port->answers["AT+CMGL=\"ALL\""] = kTwoMessages;
    form->uxConnectButton_Click();
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Row(1)[4], QString::fromUtf8("Grüße, Maä"));
    EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
}

TEST_F(MainFormTest, RefreshEndsAfterItsQuietTimeAcrossMidnight) {
    // The local clock stands a moment before midnight; the quiet time is not measured on it.
    const QDateTime lateNight(QDate(2026, 12, 31), QTime(23, 59, 59, 900));
    SetLocalNowForTesting([lateNight] { return lateNight; });
    form->ListMessagesTimeout = 300;
    ConnectListing();
    EXPECT_FALSE(form->CheckListMessagesTimer.isActive());
    EXPECT_TRUE(form->CheckMessagesTimer.isActive());
    EXPECT_GE(EventPump::Clock::now() - form->ListActivityTime, std::chrono::milliseconds(300));
}

}  // namespace
