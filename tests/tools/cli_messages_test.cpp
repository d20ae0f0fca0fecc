// What telvara tells the user: how the modem took a command, why a port did not open, and a
// port of the machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "test_folder.h"
#include "cli_ports.h"
#include "modem_hearing.h"
#include "port_open_failure.h"

namespace {

// Checks the texts telvara shows its user, with no modem and no child process. ModemHearing is fed
// what was written and read and sums up the outcome, PortOpenFailureText turns a port's name, its
// error and a group into a sentence, and PortLine makes one line of a port's description.
// DeviceGroup looks at real files, whose mode decides whether a group is named.
struct HearingCase {
    const char* name;
    const char* written;
    std::vector<std::string> read;  // the pieces the modem said after it
    const char* outcome;
};

class Hearing : public ::testing::TestWithParam<HearingCase> {};

TEST_P(Hearing, TellsSilenceFromRefusal) {
    ModemHearing hearing;
    // Written must put this OK aside: if it still counted, the case with nothing read would not
    // come out as "no answer".
    hearing.Read("\r\nOK\r\n");  // the answer to an earlier command
    hearing.Written(GetParam().written);
    for (const auto& piece : GetParam().read) hearing.Read(piece);
    EXPECT_EQ(hearing.Outcome(), GetParam().outcome);
}

// The echo is known as the written command even in two pieces, and blank lines say nothing. "+CME
// ERR" and "OR: 10" are joined before they are judged. An unfamiliar last line is quoted as the
// refusal; a last OK gives the empty outcome, even after a +CNUM line.
INSTANTIATE_TEST_SUITE_P(
    Table, Hearing,
    ::testing::Values(HearingCase{"Nothing", "AT+CSQ\r", {}, "no answer"},
                      HearingCase{"OnlyTheEcho", "AT+CSQ\r", {"AT+", "CSQ\r"}, "no answer"},
                      HearingCase{"BlankLines", "AT+CSQ\r", {"\r\n", "\r\n"}, "no answer"},
                      HearingCase{"Error", "AT+CSQ\r", {"\r\nERROR\r\n"}, "refused (ERROR)"},
                      HearingCase{"CmeErrorInPieces",
                                  "AT+CPIN?\r",
                                  {"\r\n+CME ERR", "OR: 10\r\n"},
                                  "refused (+CME ERROR: 10)"},
                      HearingCase{"VerboseAfterEcho",
                                  "AT+CMGR=3\r",
                                  {"AT+CMGR=3\r\r\n+CMS ERROR: invalid memory index\r\n"},
                                  "refused (+CMS ERROR: invalid memory index)"},
                      HearingCase{"ATextOfItsOwn",
                                  "AT+CMGL\r",
                                  {"\r\nCOMMAND NOT SUPPORT\r\n"},
                                  "refused (COMMAND NOT SUPPORT)"},
                      HearingCase{"LastLineCounts",
                                  "AT+CNUM\r",
                                  {"\r\n+CNUM: \"\",\"555\",129\r\n\r\nOK\r\n"},
                                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hearing, KeepsWhyThePortDidNotOpen) {
    ModemHearing hearing;
    // A general SerialPortError leaves no open error behind; the PortOpenError after it is kept
    // with its device and permission flag.
    hearing.Failed(SerialPortError("Port already open"));
    EXPECT_FALSE(hearing.OpenError());
    hearing.Failed(PortOpenError("Cannot open", "/dev/ttyUSB0", "Permission denied", true));
    ASSERT_TRUE(hearing.OpenError());
    EXPECT_EQ(hearing.OpenError()->Device(), "/dev/ttyUSB0");
    EXPECT_TRUE(hearing.OpenError()->PermissionDenied());
}

TEST(PortOpenFailure, NamesTheDeviceAndTheReason) {
    // Not a permission error, so the group passed below stays out of the text.
    const PortOpenError missing("", "/dev/ttyUSB0", "No such file or directory", false);
    EXPECT_EQ(PortOpenFailureText(PortNameForUser(1, "", "/dev/ttyUSB0"), missing, "dialout"),
              "cannot open COM1 (/dev/ttyUSB0): No such file or directory");
    // A port given as a path is named by that path alone.
    EXPECT_EQ(PortOpenFailureText(PortNameForUser(1, "dup/a", "dup/a"), missing, "dialout"),
              "cannot open dup/a: No such file or directory");
}

TEST(PortOpenFailure, APermissionErrorNamesTheGroupToJoin) {
    const PortOpenError denied("", "/dev/ttyACM0", "Permission denied", true);
    EXPECT_EQ(PortOpenFailureText(PortNameForUser(4, "", "/dev/ttyACM0"), denied, "uucp"),
              "cannot open COM4 (/dev/ttyACM0): Permission denied; to open /dev/ttyACM0 you "
              "must be in uucp: sudo usermod -aG uucp $USER, then log in again");
    // With no group known, dialout stands in, both in the sentence and in the command.
    const std::string unknown = PortOpenFailureText("COM4 (/dev/ttyACM0)", denied, "");
    EXPECT_NE(unknown.find("the group that owns it (usually dialout)"), std::string::npos)
        << unknown;
    EXPECT_NE(unknown.find("usermod -aG dialout"), std::string::npos) << unknown;
}

TEST(PortOpenFailure, TheGroupOfADevice) {
    // The group's name differs between systems, so only its presence is checked.
    EXPECT_FALSE(DeviceGroup("/dev/null").empty());
    EXPECT_EQ(DeviceGroup("/nonexistent/tty"), "");
}

TEST(PortOpenFailure, NoGroupNamedThatMayNotUseTheDevice) {
    const TestFolder folder;
    const std::string path = folder.File("device");
    // The temporary stream closes at the end of this statement, so the file is there for chmod.
    std::ofstream(path).put('\n');
    // Mode 0600 gives the group no rights, so joining it would not help and no name comes back;
    // with 0660 the same group is named.
    chmod(path.c_str(), 0600);
    EXPECT_EQ(DeviceGroup(path), "");
    chmod(path.c_str(), 0660);
    EXPECT_FALSE(DeviceGroup(path).empty());
}

TEST(PortLine, FieldsApartByTabsUnknownOnesAsDashes) {
    // The ids print as four lowercase hex digits, 0x067B as 067b. The tab inside "A1\tB2" is
    // escaped, so the line keeps its seven fields.
    const SerialPortDescription usb{
        "/dev/ttyUSB0", "USB-Serial Controller", "Prolific", 0x067B, 0x2303, "A1\tB2"};
    EXPECT_EQ(PortLine(usb, 4),
              "/dev/ttyUSB0\tUSB-Serial Controller\tProlific\t067b\t2303\tA1\\tB2\tCOM4");
    // Empty strings and absent numbers both become dashes, so each column stays in its place.
    EXPECT_EQ(PortLine({"/dev/ttyS0", "", "", std::nullopt, std::nullopt, ""}, std::nullopt),
              "/dev/ttyS0\t--\t--\t--\t--\t--\t--");
}

}  // namespace
