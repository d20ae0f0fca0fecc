// telvara against the simulator with long and Unicode messages and a SIM that wants its PIN:
// sent from one simulated phone, read joined at the other; the PIN dialogue; --dry-run.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "arrived_references.h"
#include "modem_sim_process.h"
#include "test_folder.h"
#include "sms/coding.h"

namespace {

// Runs telvara as a child process against simulated modems and judges it by its exit code, its
// output and what reached the simulator. RunTelvara makes one run into a CliRun, On points it at a
// simulator, and Lines and Fields cut the tab-separated output into values to compare. Stored
// messages and PIN tries live in the simulator, which outlasts the single runs, so the order of
// runs in a test matters: a later read or delete meets what an earlier one left.
constexpr int kRunDeadlineMs = 15000;

struct CliRun {
    // -1 marks a child that crashed, which none of the expected codes (0, 1 and 2) can match.
    int status = -1;
    std::string out;
    std::string err;
};

QString TelvaraPath() {
    return QString(qgetenv("TELVARA_BIN_DIR")) + "/telvara";
}

// getline adds no line after a final newline: "a\nb\n" gives two lines and empty output none, so
// the size counts the printed lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An empty field between two tabs is kept, but an empty last one is lost: "a\t\tb" gives three
// fields, "a\tb\t" two.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// Runs telvara with the arguments as they stand, `input` on its standard input.
CliRun RunTelvara(
    const QStringList& args, const std::string& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(TelvaraPath(), args);
    process.write(input.data(), static_cast<qint64>(input.size()));
    // Closes standard input once the data is written, so a command that reads it, as pin --enter
    // does, meets the end instead of waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(kRunDeadlineMs);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

QStringList On(const ModemSim& sim, QStringList args) {
    return QStringList{"--port", QString::fromStdString(sim.LinkPath()), "--timeout", "2"} + args;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// 400 characters of Polish, Greek, Russian, Chinese and emoji: UCS2 in seven parts.
std::string UnicodeText(std::size_t characters) {
    // 50 code points but 52 UTF-16 units, since each emoji takes a surrogate pair. 400 characters
    // are the sample eight times, 416 units; at 67 units a part, six parts hold only 402, hence
    // seven.
    const std::string sample =
        "Zażółć gęślą jaźń. Καλημέρα. Привет, мир! 你好世界 "
        "😀🙂 ";
    // Works in code points so that the cut falls between characters; a cut in UTF-8 bytes could
    // split one. Whole samples are added until there are enough, then the surplus goes: 120
    // characters take three samples, 150, and lose 30.
    std::u32string all;
    while (all.size() < characters) all += *sms::CodePointsOfUtf8(sample);
    return sms::Utf8OfCodePoints(std::u32string_view(all).substr(0, characters));
}

// --- send --dry-run: no port, the PDUs that a send would write ---

struct DryRunCase {
    const char* name;
    std::string text;
    const char* mode;
    const char* alphabet;
    std::size_t parts;
};

class DryRun : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(DryRun, PrintsThePdusOfTheTextWithoutAPort) {
    const auto& c = GetParam();
    // The port does not exist, so exit code 0 shows that a dry run does not need it.
    const CliRun run =
        RunTelvara({"--port", "/nonexistent/modem", "send", "--dry-run", "+4712345678", Q(c.text)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    // Three summary lines, then one pdu line for each part. The loop below indexes by this count,
    // so a mismatch has to end the test here.
    ASSERT_EQ(lines.size(), 3 + c.parts) << run.out;
    EXPECT_EQ(lines[0], std::string("mode\t") + c.mode);
    EXPECT_EQ(lines[1], std::string("alphabet\t") + c.alphabet);
    EXPECT_EQ(lines[2], "parts\t" + std::to_string(c.parts));
    std::string joined;
    std::set<int> references;
    for (std::size_t k = 0; k < c.parts; ++k) {
        const auto fields = Fields(lines[3 + k]);
        ASSERT_EQ(fields.size(), 3u) << lines[3 + k];
        EXPECT_EQ(fields[0], "pdu");
        // The printed length is counted again from the hex: it is the number that AT+CMGS takes in
        // PDU mode, in octets without the service centre address.
        EXPECT_EQ(std::to_string(*sms::TpduLength(fields[2])), fields[1]);
        const auto submit = sms::DecodeSubmit(fields[2]);
        ASSERT_TRUE(submit) << submit.error;
        EXPECT_EQ(submit->destination, (sms::Address{"+4712345678", sms::kInternationalType}));
        joined += submit->userData.text;
        // A message of one part is not asked for a concatenation header, so references stays empty
        // and the limit of one below still holds.
        if (c.parts > 1) {
            ASSERT_TRUE(submit->userData.concatenation);
            EXPECT_EQ(submit->userData.concatenation->sequence, static_cast<int>(k + 1));
            references.insert(submit->userData.concatenation->reference);
        }
    }
    EXPECT_EQ(joined, c.text);
    EXPECT_LE(references.size(), 1u);  // one reference for the whole message
}

// 400 septets at 153 a part need three parts, as two hold 306. The euro sign and braces take two
// septets each, so GsmNotInCodePage437 has 16 and fits one message. U+001A is not in the GSM
// alphabet, which makes the Ctrl-Z text UCS2; its literal is split because the A after \x1A would
// be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, DryRun,
    ::testing::Values(DryRunCase{"TextMode", "See you at eight", "text", "GSM7", 1},
                      DryRunCase{"GsmNotInCodePage437", "5 € for {you}", "pdu", "GSM7", 1},
                      DryRunCase{"LongGsm", std::string(400, 'x'), "pdu", "GSM7", 3},
                      DryRunCase{"Unicode", "Привет, мир!", "pdu", "UCS2", 1},
                      DryRunCase{"LongUnicode", UnicodeText(400), "pdu", "UCS2", 7},
                      // Text mode would end the text at Ctrl-Z and take the rest as a command;
                      // in a PDU it is only data.
                      DryRunCase{"CtrlZAndACommandAsData",
                                 "Hi\x1A"
                                 "AT+CMGD=1,4\r",
                                 "pdu", "UCS2", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DryRunRefusals, AreUsageErrors) {
    // A letter in the number is a usage error, while the spaces, brackets and dot of the next
    // number are dropped and its + is kept.
    EXPECT_EQ(RunTelvara({"send", "--dry-run", "555-12x4", "Hi"}).status, 2);
    // a number as people write it is its digits
    const CliRun written = RunTelvara({"send", "--dry-run", "+1 (555) 123.0002", "Привет"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, RunTelvara({"send", "--dry-run", "+15551230002", "Привет"}).out);
    EXPECT_EQ(RunTelvara({"send", "--dry-run", "5551234", ""}).err,
              "telvara: nothing to send: the text is empty\n(telvara --help tells the usage)\n");
    // One letter more than 255 parts can hold: 255 * 153 = 39015. The part count is a single octet
    // in the header, so there can be no 256th part.
    EXPECT_EQ(RunTelvara({"send", "--dry-run", "5551234", std::string(255 * 153 + 1, 'a').c_str()})
                  .status,
              2);
}

// --- through the simulated network: sent from one phone, read at the other ---

// Lists the phone in PDU mode until `lines` lines are there (the network takes a moment).
CliRun ListPdusUntil(const ModemSim& phone, std::size_t lines) {
    // The empty result counts as no lines, which starts the loop. After 50 runs the last listing
    // is returned however short, so the caller has to check its number of lines.
    CliRun list;
    for (int i = 0; i < 50 && Lines(list.out).size() < lines; ++i)
        list = RunTelvara(On(phone, {"list", "--pdu"}));
    return list;
}

// The index field of a joined message as telvara prints it: Indexes(3) is "1,2,3" and Indexes(2,
// 4) is "4,5". The default suits a phone whose storage was empty.
std::string Indexes(std::size_t parts, std::size_t first = 1) {
    std::string field;
    for (std::size_t k = 0; k < parts; ++k) field += (k ? "," : "") + std::to_string(first + k);
    return field;
}

TEST(LongMessages, A400CharacterUnicodeTextArrivesJoinedAndEqual) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    const std::string text = UnicodeText(400);
    const CliRun sent = RunTelvara(On(net.First(), {"send", "5551230002", Q(text)}));
    ASSERT_EQ(sent.status, 0) << sent.err;
    const auto lines = Lines(sent.out);
    ASSERT_EQ(lines.size(), 8u) << sent.out;
    for (std::size_t k = 0; k < 7; ++k) {
        const auto fields = Fields(lines[k]);
        ASSERT_EQ(fields.size(), 3u) << lines[k];
        EXPECT_EQ(fields[1], std::to_string(k + 1) + "/7");
        EXPECT_NE(fields[2].find_first_of("0123456789"), std::string::npos);
    }
    EXPECT_EQ(lines[7], "sent\tOK");
    // PDU mode for the send only: the modem is left in the text mode that the others expect.
    EXPECT_EQ(net.First().ReceivedCommands().back(), "AT+CMGF=1");

    const CliRun list = ListPdusUntil(net.Second(), 1);
    ASSERT_EQ(list.status, 0) << list.err;
    ASSERT_EQ(Lines(list.out).size(), 1u) << list.out;
    const auto fields = Fields(Lines(list.out)[0]);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], Indexes(7));
    EXPECT_EQ(fields[1], "unread");
    EXPECT_EQ(fields[2], "5551230001");
    EXPECT_EQ(fields[4], text);

    // A part read is its whole message, its other parts read from the storage; with --part the
    // entry alone says where it belongs. Text mode is back for the other commands.
    const CliRun whole = RunTelvara(On(net.Second(), {"read", "3"}));
    EXPECT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(Lines(whole.out).size(), 1u) << whole.out;
    EXPECT_EQ(Fields(whole.out)[0], Indexes(7));
    EXPECT_EQ(Fields(Lines(whole.out)[0])[4], text);
    const CliRun part = RunTelvara(On(net.Second(), {"read", "3", "--part"}));
    EXPECT_EQ(part.status, 0) << part.err;
    // Seven places, one for each part, with a dash where a part was not read. Index 3 stands third
    // because the parts were stored in order.
    EXPECT_EQ(Fields(part.out)[0], "-,-,3,-,-,-,-");
    const CliRun plain = RunTelvara(On(net.Second(), {"list", "--text"}));
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(Lines(plain.out).size(), 7u);

    // Deleting a part deletes the message; --part the entry alone.
    const CliRun one = RunTelvara(On(net.Second(), {"delete", "7", "--part"}));
    EXPECT_EQ(one.out, "deleted\t7\n") << one.err;
    // Entry 7 is already gone, so this delete meets a message with a part missing. It must still
    // remove the six that are left and name just those.
    const CliRun gone = RunTelvara(On(net.Second(), {"delete", "3"}));
    EXPECT_EQ(gone.status, 0) << gone.err;
    EXPECT_EQ(gone.out, "deleted\t1,2,3,4,5,6\n");
    EXPECT_EQ(RunTelvara(On(net.Second(), {"list"})).out, "");
}

// Long messages to one phone back to back: each with the next reference (a short one between
// takes none), so the phone joins each alone and none garbled with another; a dry run shows
// the next one and takes none. The count is kept beside the sent journal.
TEST(LongMessages, BackToBackToOnePhoneEachArrivesWholeWithTheNextReference) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    const std::vector<std::string> texts{std::string(200, 'a'), "short", std::string(200, 'b'),
                                         UnicodeText(100)};
    for (const auto& text : texts) {
        const CliRun sent = RunTelvara(On(net.First(), {"send", "5551230002", Q(text)}));
        ASSERT_EQ(sent.status, 0) << sent.err;
    }
    const CliRun dry =
        RunTelvara(On(net.First(), {"send", "--dry-run", "5551230002", Q(texts[0])}));
    ASSERT_EQ(dry.status, 0) << dry.err;
    // Sent after the dry run so that their references can be compared: had the dry run taken one,
    // this message would carry the one after it.
    const CliRun again = RunTelvara(On(net.First(), {"send", "5551230002", Q(texts[0])}));
    ASSERT_EQ(again.status, 0) << again.err;

    const CliRun list = ListPdusUntil(net.Second(), 5);
    ASSERT_EQ(Lines(list.out).size(), 5u) << list.out << list.err;
    std::vector<std::string> arrived;
    for (const auto& line : Lines(list.out)) arrived.push_back(Fields(line).at(4));
    EXPECT_EQ(arrived, (std::vector<std::string>{texts[0], texts[1], texts[2], texts[3],
                                                 texts[0]}));
    const auto references = ArrivedReferences(net.Second().LinkPath());
    ASSERT_EQ(references.size(), 4u);
    // The first reference may have any value, so the others are checked against it. It is one
    // octet and wraps: after 254 come 255, 0 and 1.
    for (std::size_t k = 1; k < references.size(); ++k)
        EXPECT_EQ(references[k], (references[0] + static_cast<int>(k)) % 256) << k;
    const auto dryFirst = sms::DecodeSubmit(Fields(Lines(dry.out).at(3)).at(2));
    ASSERT_TRUE(dryFirst && dryFirst->userData.concatenation) << dry.out;
    EXPECT_EQ(dryFirst->userData.concatenation->reference, references[3]);
}

struct ArrivalCase {
    const char* name;
    std::string text;
    std::size_t parts;
    std::string shown;  // as the line shows it: line ends escaped
};

class Arrivals : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(Arrivals, ReadJoinedAndEqualAtTheOtherPhone) {
    const auto& c = GetParam();
    ModemSimNetwork net("+15551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    const CliRun sent = RunTelvara(On(net.First(), {"send", "5551230002", Q(c.text)}));
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(Lines(sent.out).back(), "sent\tOK");
    const CliRun list = ListPdusUntil(net.Second(), 1);
    ASSERT_EQ(Lines(list.out).size(), 1u) << list.out << list.err;
    const auto fields = Fields(Lines(list.out)[0]);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], Indexes(c.parts));
    EXPECT_EQ(fields[2], "+15551230001");
    EXPECT_EQ(fields[4], c.shown);
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Each character of "{[€]}" takes two septets, so a piece with its space is 11 and 20 pieces are
// 220: over the 160 of a single message, within the 306 of two parts. 70 emoji are 140 UTF-16
// units, over the 134 of two UCS2 parts, hence three. A line break is shown as a backslash and n,
// since a real one would split the output line.
INSTANTIATE_TEST_SUITE_P(
    Table, Arrivals,
    ::testing::Values(ArrivalCase{"TextMode", "See you at eight", 1, "See you at eight"},
                      ArrivalCase{"ExtensionTableInParts", Repeated("{[€]} ", 20), 2,
                                  Repeated("{[€]} ", 20)},
                      ArrivalCase{"LineBreaks", "two\nlines", 1, "two\\nlines"},
                      ArrivalCase{"Ucs2Single", "Привет, мир!", 1, "Привет, мир!"},
                      ArrivalCase{"EmojiSurrogatePairs", Repeated("😀", 70), 3, Repeated("😀", 70)}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGINT to a child that still runs; never to a pid that is not one (0 would be the group).
bool Interrupt(QProcess& child) {
    const qint64 pid = child.processId();
    if (child.state() != QProcess::Running || pid <= 0)
        return false;
    return kill(static_cast<pid_t>(pid), SIGINT) == 0;
}

TEST(LongMessages, WatchPrintsALongMessageOnceItIsWhole) {
    ModemSimNetwork net("5551230001", "5551230002", 1, 2);
    ASSERT_TRUE(net.Started()) << net.Error();
    // Started here and not through RunTelvara, since watch goes on until it is interrupted. The
    // QProcess destructor kills it if an assertion leaves the test early.
    QProcess watch;
    watch.start(TelvaraPath(), On(net.Second(), {"watch", "--pdu"}));
    ASSERT_TRUE(watch.waitForStarted(kRunDeadlineMs));
    // Watching once the simulator has seen its AT+CNMI.
    ASSERT_TRUE(
        net.Second().WaitForCommand("AT+CNMI=2", std::chrono::milliseconds(kRunDeadlineMs)));
    const std::string text(400, 'w');
    ASSERT_EQ(RunTelvara(On(net.First(), {"send", "5551230002", Q(text)})).status, 0);
    std::string out;
    // Output may come in pieces, so they are gathered up to the first newline. The loop also ends
    // when nothing comes within the deadline or the child has exited.
    while (out.find('\n') == std::string::npos && watch.waitForReadyRead(kRunDeadlineMs))
        out += watch.readAllStandardOutput().toStdString();
    ASSERT_TRUE(Interrupt(watch));
    ASSERT_TRUE(watch.waitForFinished(kRunDeadlineMs));
    // Adds what was printed between the loop and the exit; without it a second line for the same
    // message would escape the count below.
    out += watch.readAllStandardOutput().toStdString();
    EXPECT_EQ(watch.exitCode(), 0);
    ASSERT_EQ(Lines(out).size(), 1u) << out;
    EXPECT_EQ(Fields(out)[0], "1,2,3");
    EXPECT_EQ(Fields(Lines(out)[0]).back(), text);
}

// --- the SIM PIN ---

class SimPin : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE needs that. A test calls it before Telvara, which
    // dereferences sim_.
    void Start(const std::string& profile) {
        ModemSimOptions options;
        options.number = "5551230001";
        options.profileText = profile;
        sim_ = std::make_unique<ModemSim>(options, 1);
        ASSERT_TRUE(sim_->Started()) << sim_->Error();
    }
    // Each call is a new process on the same simulator, so the lock and the tries already used
    // carry over to the next call.
    CliRun Telvara(QStringList args, const std::string& input = {}) {
        return RunTelvara(On(*sim_, std::move(args)), input);
    }

    std::unique_ptr<ModemSim> sim_;
};

constexpr const char* kPinHint = "telvara: the SIM needs its PIN: telvara pin --enter";

TEST_F(SimPin, TheDialogue) {
    Start("pin 2468\n");
    const CliRun locked = Telvara({"list"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.err.find(kPinHint), std::string::npos) << locked.err;
    EXPECT_EQ(Telvara({"pin"}).out, "pin\tSIM PIN\n");

    const CliRun wrong = Telvara({"pin", "--enter"}, "1111\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("+CME ERROR: 16 (incorrect password)"), std::string::npos)
        << wrong.err;
    EXPECT_NE(wrong.err.find("2 tries left"), std::string::npos) << wrong.err;

    const TestFolder folder;
    const std::string trace = folder.File("trace.txt");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TELVARA_TRACE", Q(trace));
    // Calls RunTelvara directly because the fixture's Telvara takes no environment. The right PIN
    // is entered with the trace on, so that the checks below can look for it there and in the
    // output.
    const CliRun right = RunTelvara(On(*sim_, {"pin", "--enter"}), "2468\n", environment);
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_EQ(right.out, "pin\tREADY\n");
    EXPECT_EQ((right.out + right.err).find("2468"), std::string::npos);
    std::ifstream file(trace);
    const std::string traced((std::istreambuf_iterator<char>(file)), {});
    // The masked command shows that a trace was really written; the absence of 2468 alone would
    // also hold for an empty file.
    EXPECT_NE(traced.find("AT+CPIN=\"****\""), std::string::npos) << traced;
    EXPECT_EQ(traced.find("2468"), std::string::npos) << traced;

    EXPECT_EQ(Telvara({"list"}).status, 0);
    const CliRun again = Telvara({"pin", "--enter"}, "2468\n");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "pin\tREADY\n");
    EXPECT_NE(again.err.find("needs no PIN"), std::string::npos);
}

TEST_F(SimPin, ThreeWrongPinsBlockTheSim) {
    Start("pin 2468\n");
    EXPECT_NE(Telvara({"pin", "--enter"}, "1111\n").err.find("2 tries left"), std::string::npos);
    EXPECT_NE(Telvara({"pin", "--enter"}, "1111\n").err.find("1 try left"), std::string::npos);
    const CliRun third = Telvara({"pin", "--enter"}, "1111\n");
    EXPECT_EQ(third.status, 1);
    EXPECT_NE(third.err.find("now blocked and needs its PUK"), std::string::npos) << third.err;
    EXPECT_EQ(Telvara({"pin"}).out, "pin\tSIM PUK\n");
    // The right PIN no longer helps, and is not even asked for.
    const CliRun late = Telvara({"pin", "--enter"}, "2468\n");
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("needs its PUK"), std::string::npos) << late.err;
    EXPECT_EQ(Telvara({"signal"}).status, 0);  // the modem itself still answers
    EXPECT_EQ(Telvara({"list"}).status, 1);
}

TEST_F(SimPin, APinThatIsNoPinIsNotSent) {
    Start("pin 2468\n");
    // Nothing, too few digits, too many (nine, where a PIN has 4 to 8) and a letter: each is a
    // usage error.
    for (const char* input : {"", "12\n", "123456789\n", "12a4\n"}) {
        const CliRun run = Telvara({"pin", "--enter"}, input);
        EXPECT_EQ(run.status, 2) << input;
    }
    EXPECT_EQ(Telvara({"pin"}).out, "pin\tSIM PIN\n");  // no try was spent: the third is right
    EXPECT_EQ(Telvara({"pin", "--enter"}, "1111\n").status, 1);
    EXPECT_EQ(Telvara({"pin", "--enter"}, "1111\n").status, 1);
    // Succeeds only if the four inputs above cost nothing: two wrong PINs leave one try of three,
    // and one more lost earlier would have blocked the SIM.
    EXPECT_EQ(Telvara({"pin", "--enter"}, "2468\n").status, 0);
}

struct LockedCase {
    const char* name;
    const char* profile;
    QStringList args;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// beside the one from SimPin.
class CommandsBeforeThePin : public SimPin, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(CommandsBeforeThePin, SayHowToGiveIt) {
    Start(GetParam().profile);
    const CliRun run = Telvara(GetParam().args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(kPinHint), std::string::npos) << run.err;
}

// The two sends cover text mode, for "Hi", and PDU mode, for the Cyrillic text. With cmee 2 the
// modem reports errors in words instead of numbers, and the hint must come for that form too.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandsBeforeThePin,
    ::testing::Values(LockedCase{"List", "pin 2468\n", {"list"}},
                      LockedCase{"ListPdu", "pin 2468\n", {"list", "--pdu"}},
                      LockedCase{"Read", "pin 2468\n", {"read", "1"}},
                      LockedCase{"SendTextMode", "pin 2468\n", {"send", "5551230002", "Hi"}},
                      LockedCase{"SendPduMode", "pin 2468\n", {"send", "5551230002", "Привет"}},
                      LockedCase{"InfoOwnNumber", "pin 2468\n", {"info"}},
                      LockedCase{"VerboseModem", "pin 2468\ncmee 2\n", {"list"}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
