// The driver against modems as they are in the field (see the simulator's profile keys): each
// row is what a make adds to the clean dialogue, and every operation, through both forms of
// the driver, gives what the clean dialogue gives.
#include "command_text_checks.h"
#include "pdu_mode_exchanges.h"
#include "simulated_modem.h"
#include "sms/coding.h"
#include "sms/stored_messages.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kOwnNumber = "5551230001";
constexpr const char* kSender = "+15551230004";
constexpr const char* kSent = "07/04/30,14:05:09-20";

struct StoredText {
    const char* file;  // as the message file writes it
    const char* msg;   // as the driver gives it
};

// Texts are what senders typed: they may look like protocol lines or hold line breaks.
const StoredText kTexts[] = {
    {"Hello", "Hello"},
    {"RING at nine", "RING at nine"},
    {"NO CARRIER here", "NO CARRIER here"},
    {"+CMTI: \"SM\",9", "+CMTI: \"SM\",9"},
    {"+CMGL: 5,\"REC READ\",\"+1\",,\"t\"", "+CMGL: 5,\"REC READ\",\"+1\",,\"t\""},
    {"OK", "OK"},
    {"> quoted", "> quoted"},
    {"", ""},
    {"first line\\r\\nsecond line", "first line\r\nsecond line"},
    {"Hi\\r\\nOK\\r\\n\\r\\nafter a blank line", "Hi\r\nOK\r\n\r\nafter a blank line"},
    {"line\\nfeed", "line\nfeed"},
};

std::string StoredMessages() {
    std::string messages;
    int index = 1;
    for (const auto& text : kTexts)
        messages += MessageBlock(kSender, text.file, "REC UNREAD", index++);
    return messages;
}

struct FieldCase {
    const char* name;
    const char* profile;
    int indication = 0;  // the index that the modem announces on its own, if any
};

constexpr const char* kEverything =
    "unsolicited-at before-echo RDY\n"
    "unsolicited-at before-answer +CREG: 1, E006B, ABE0016\n"
    "unsolicited-at after-answer ^RSSI:15\n"
    "unsolicited-at after-read-header +CTZV: +4,0\n"
    "unsolicited-at between-listed +CMTI: \"SM\",3\n"
    "unsolicited-at before-prompt *PSUTTZ: 2020,12,16,18,3,45,\"+4\",0\n"
    "unsolicited-at before-report +CGREG: 1\n"
    "unsolicited-at after-report ^MODE:5,4\n"
    "colon-blank off\ncomma-blank on\n"
    "banner SMS Ready\nbanner-after 3\n";

const FieldCase kFieldCases[] = {
    {"CleanDialogue", ""},
    {"StatusLineBeforeTheEcho", "unsolicited-at before-echo +CREG: 1\n"},
    {"StatusLineBeforeEachAnswer", "unsolicited-at before-answer ^RSSI:15\n"},
    {"RegistrationBeforeEachAnswer", "unsolicited-at before-answer +CREG: 1, E006B, ABE0016\n"},
    {"StatusLineRightAfterEachAnswer",
     "unsolicited-at after-answer +CIEV: 10,\"20801\",\"Orange F\",\"Orange F\", 0, 0\n"},
    {"TimeZoneBetweenReadHeaderAndText",
     "unsolicited-at after-read-header +CTZV: +4,0\nunsolicited-at after-read-header DST: 0\n"},
    {"IndicationBetweenListedMessages", "unsolicited-at between-listed +CMTI: \"SM\",3\n", 3},
    {"StatusLineBeforeThePrompt", "unsolicited-at before-prompt +CREG: 1\n"},
    {"StatusLineBeforeTheReport", "unsolicited-at before-report +CREG: 1\n"},
    {"StatusLineBetweenReportAndOk", "unsolicited-at after-report ^RSSI:15\n"},
    {"NoBlankAfterTheColon", "colon-blank off\n"},
    {"BlankAfterEachComma", "comma-blank on\n"},
    {"StartUpBannerAfterTheFirstAnswers",
     "banner RDY\nbanner +CFUN: 1\nbanner +CPIN: READY\nbanner Call Ready\nbanner SMS Ready\n"
     "banner SMS DONE\nbanner PB DONE\nbanner-after 2\n"},
    {"AllOfThem", kEverything, 3},
};

enum class Form { Full, Earlier };

class FieldModem : public ::testing::TestWithParam<std::tuple<FieldCase, Form>> {
protected:
    void SetUp() override {
        ModemSimOptions options;
        options.number = kOwnNumber;
        options.messages = StoredMessages();
        options.profileText = std::string("echo on\n") + Case().profile;
        sim = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim->Started()) << sim->Error();
        if (std::get<1>(GetParam()) == Form::Full)
            mm = MakeDriver();
        else
            mm = std::make_unique<EarlierTelvara>(std::make_unique<QtSerialPortControl>(),
                                                  ProgramEventPump());
        mm->SetDeadlines({2s, 2s, 5s});
        ASSERT_TRUE(mm->Connect(1));
        std::string none;
        mm->SendATCommand("ATE0", none, 0);  // its own echo fails it, but echo is off after it
    }
    void TearDown() override {
        mm.reset();
        sim.reset();
    }
    const FieldCase& Case() const { return std::get<0>(GetParam()); }

    std::unique_ptr<ModemSim> sim;
    std::unique_ptr<EarlierTelvara> mm;
};

TEST_P(FieldModem, EveryOperationGivesWhatTheCleanDialogueGives) {
    std::string manufacturer, model, number, clock;
    EXPECT_TRUE(mm->GetManufacturerID(manufacturer));
    EXPECT_EQ(manufacturer, "Telvara Wireless");
    EXPECT_TRUE(mm->GetModelID(model));
    EXPECT_EQ(model, "TW-100");
    EXPECT_TRUE(mm->GetSubscriberNumber(number));
    EXPECT_EQ(number, kOwnNumber);
    EXPECT_TRUE(mm->GetClock(clock));
    EXPECT_TRUE(IsModemClock(clock)) << clock;
    if (auto* full = dynamic_cast<Telvara*>(mm.get())) {
        std::int16_t strength = 0;
        EXPECT_TRUE(full->GetSignalQuality(strength));
        EXPECT_EQ(strength, 21);
    }
    ASSERT_TRUE(mm->SetCharacterSet("PCCP437"));

    for (std::int16_t i = 1; i <= static_cast<std::int16_t>(std::size(kTexts)); ++i) {
        const ReadResult r = Read(*mm, i);
        EXPECT_TRUE(r.ok) << i;
        EXPECT_EQ(r.msg, kTexts[i - 1].msg) << i;
        EXPECT_EQ(r.number, kSender) << i;
        EXPECT_EQ(r.timestamp, kSent) << i;
    }
    const auto listed = ListAll(*mm, 300ms);
    ASSERT_EQ(listed.size(), std::size(kTexts));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].index, static_cast<std::int16_t>(i + 1));
        EXPECT_EQ(listed[i].msg, kTexts[i].msg) << i;
        EXPECT_EQ(listed[i].number, kSender) << i;
        EXPECT_FALSE(listed[i].unread) << "read above";
    }
    // A modem's own indication between listed messages is neither lost nor part of a text.
    std::int16_t announced = 0;
    EXPECT_EQ(mm->CheckMessages(announced), Case().indication != 0);
    if (Case().indication != 0) {
        EXPECT_EQ(announced, Case().indication);
    }

    EXPECT_TRUE(mm->SendMessage("5551230002", "Hi"));
    EXPECT_TRUE(mm->SendMessageTPDU("5551230002", "00FF"));
    EXPECT_TRUE(mm->GetModelID(model));
}

// Every stored entry of a PDU-mode listing (AT+CMGL=4), up to its final result.
std::vector<sms::StoredPduEntry> ListAllPdus(Telvara& mm) {
    std::vector<sms::StoredPduEntry> entries;
    if (!mm.ListStoredPdus())
        return entries;
    bool ok = false;
    PumpUntil(
        [&] {
            Telvara::ListedPdu listed;
            while (mm.TakeListedPdu(listed))
                entries.push_back({listed.index, listed.status, listed.problem.empty()
                                                                    ? listed.pdu
                                                                    : "dropped: " + listed.problem});
            return mm.CheckListEnd(ok);
        },
        2s);
    EXPECT_TRUE(ok) << mm.LastExchangeEnd().finalResult;
    return entries;
}

// The same field modems in PDU mode (the full form's), as the SMS client, watch and serve read
// and send: the modem's own lines and the forms of its answers change no text.
class FieldModemInPduMode : public FieldModem {};

TEST_P(FieldModemInPduMode, GivesTheTextsAsTheyWereSent) {
    auto* full = dynamic_cast<Telvara*>(mm.get());
    ASSERT_NE(full, nullptr);
    // Each of these goes into PDU mode and back, as the SMS client's do.
    for (std::int16_t i = 1; i <= static_cast<std::int16_t>(std::size(kTexts)); ++i) {
        sms::StoredPduEntry entry;
        ASSERT_TRUE(ReadStoredEntry(*full, i, entry)) << i;
        const auto pdu = sms::DecodeStoredPdu(entry.pdu);
        ASSERT_TRUE(pdu) << i << ": " << pdu.error;
        const auto* deliver = std::get_if<sms::DeliverMessage>(&*pdu);
        ASSERT_NE(deliver, nullptr) << i;
        EXPECT_EQ(deliver->userData.text, kTexts[i - 1].msg) << i;
    }
    std::vector<sms::StoredPduEntry> listed;
    ASSERT_TRUE(InPduMode(*full, [&] { listed = ListAllPdus(*full); }));
    const auto parts = sms::EncodeSubmitText("5551230002", "Hi \xF0\x9F\x91\x8B");
    ASSERT_TRUE(parts) << parts.error;
    EXPECT_TRUE(SendSubmitPdus(*full, parts->pdus));
    const sms::StoredMessages stored = sms::ReadStoredMessages(listed);
    EXPECT_TRUE(stored.unreadable.empty());
    ASSERT_EQ(stored.items.size(), std::size(kTexts));
    for (std::size_t i = 0; i < stored.items.size(); ++i) {
        const auto* received = std::get_if<sms::ReceivedMessage>(&stored.items[i]);
        ASSERT_NE(received, nullptr) << i;
        EXPECT_EQ(received->message.text, kTexts[i].msg) << i;
        EXPECT_EQ(received->message.indexes, std::vector<int>{static_cast<int>(i + 1)});
    }
    std::int16_t announced = 0;
    EXPECT_EQ(full->CheckMessages(announced), Case().indication != 0);
    // Back in text mode for the operations of the text-mode dialogue.
    std::string model;
    EXPECT_TRUE(mm->GetModelID(model));
    EXPECT_EQ(model, "TW-100");
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<FieldCase, Form>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Form::Full ? "Full" : "Earlier");
}

INSTANTIATE_TEST_SUITE_P(Makes, FieldModem,
                         ::testing::Combine(::testing::ValuesIn(kFieldCases),
                                            ::testing::Values(Form::Full, Form::Earlier)),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(Makes, FieldModemInPduMode,
                         ::testing::Combine(::testing::ValuesIn(kFieldCases),
                                            ::testing::Values(Form::Full)),
                         CaseName);

}  // namespace
