// The terminal's port list and the choices of its log's context menu: the view of received
// bytes, the log file and the bound of the window's log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clock.h"
#include "event_port.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(TerminalPortList, Com4FirstThenTheOtherComItemsThenTheMachinesDevices) {
    const TestFolder folder;
    const fs::path& dir = folder.Path();
    std::ofstream(dir / "ttyUSB0");
    PortChoiceSources sources;
    // A folder that does not exist, so no by-id names from the machine running the test get into
    // the list.
    sources.byIdFolder = dir / "no-by-id";
    sources.devices = [&] {
        SerialPortDescription com1, usb;
        com1.device = "/dev/ttyS0";  // COM1 opens it: not offered twice
        usb.device = (dir / "ttyUSB0").string();
        usb.description = "Acme GSM modem";
        return std::vector<SerialPortDescription>{com1, usb};
    };
    // With the variable set, COM1 could stand for another device, and /dev/ttyS0 would then no
    // longer count as its duplicate.
    unsetenv("TELVARA_COM1");
    Terminal t(sources);
    QStringList items;
    for (int i = 0; i < t.form.uxSerialPortList->count(); ++i)
        items << t.form.uxSerialPortList->itemText(i);
    QStringList expected{"COM4", "COM1", "COM2", "COM3"};
    for (int n = 5; n <= 16; ++n) expected << QStringLiteral("COM%1").arg(n);
    expected << QString::fromStdString((dir / "ttyUSB0").string());
    EXPECT_EQ(items, expected);
    EXPECT_EQ(t.form.uxSerialPortList->currentText(), "COM4");
    // COM1 to COM16 take the items 0 to 15, so 16 is the USB device; its description shows only in
    // the tooltip.
    EXPECT_EQ(t.form.uxSerialPortList->itemData(16, Qt::ToolTipRole).toString(),
              "Acme GSM modem");
    EXPECT_TRUE(t.form.uxSerialPortList->isEditable());
}

class TerminalLog : public ::testing::Test {
protected:
    TerminalLog() {
        // Every timestamp in these tests reads 12:34:56.789, so the log can be compared as exact
        // text.
        SetLocalNowForTesting([] { return QDateTime::fromString("2026-03-01T12:34:56.789", Qt::ISODateWithMs); });
    }
    // The replaced clock is not part of the fixture, so it is put back here or it would stay for
    // later tests.
    ~TerminalLog() override { SetLocalNowForTesting({}); }
    static std::string Contents(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static mode_t Mode(const fs::path& file) {
        struct stat status {};
        stat(file.c_str(), &status);
        // Masks off the file type bits, leaving only the permissions to compare with 0600.
        return status.st_mode & 0777;
    }
    QString Path() const { return QString::fromStdString(path_.string()); }

    Terminal t;
    // Members are initialised in the order they are declared: dir_ needs folder_, and path_ needs
    // dir_.
    TestFolder folder_;
    fs::path dir_ = folder_.Path();
    fs::path path_ = dir_ / "terminal.log";
};

TEST_F(TerminalLog, MenuChoicesChangeHowWhatComesShows) {
    t.form.uxConnectButton->click();
    t.form.uxTimestampsMenuItem->trigger();
    t.port->Raise(comEvReceive, "OK\r\n");
    // The menu items toggle: a second trigger turns the view off again before the next one is
    // tried.
    t.form.uxTimestampsMenuItem->trigger();
    t.form.uxControlMarksMenuItem->trigger();
    // The length is given because the text starts with a NUL, where a plain C string would end.
    t.port->Raise(comEvReceive, std::string("\0\x1b\r\n", 4));
    t.form.uxControlMarksMenuItem->trigger();
    t.form.uxHexViewMenuItem->trigger();
    t.port->Raise(comEvReceive, "> ");
    t.form.uxHexViewMenuItem->trigger();
    t.port->Raise(comEvReceive, "\xE9\r\n");
    // The hex read leaves its line open. Its last item, 20:, is followed by the space character
    // itself, and the plain read then goes on directly with <E9>.
    EXPECT_EQ(t.Log(),
              "*** Connected to COM4 ***\n[12:34:56.789] OK\n<NUL><ESC><CR><LF>\n3E:> 20: <E9>\n");
}

TEST_F(TerminalLog, TheFileGetsWhatTheLogGetsAndIsPrivate) {
    t.port->Raise(comEvReceive, "before\r\n");
    t.form.StartLogFile(Path());
    t.form.uxHexViewMenuItem->trigger();
    t.port->Raise(comEvReceive, "OK\r\n");
    t.form.StopLogFile();
    t.port->Raise(comEvReceive, "after\r\n");
    const std::string p = path_.string();
    // Neither "before" nor "after" is in the file, while both notes are: the stop note is written
    // before the file is closed. The hex view chosen from the menu applies to the file too.
    EXPECT_EQ(Contents(path_), "*** Logging to " + p + " ***\n4F:O 4B:K 0D:<CR> 0A:<LF>\n" +
                                   "*** Stopped logging to " + p + " ***\n");
    EXPECT_EQ(Mode(path_), 0600u);
    EXPECT_TRUE(t.Log().startsWith("before\n*** Logging to"));
}

TEST_F(TerminalLog, AnExistingFileIsAppendedToAndMadePrivate) {
    std::ofstream(path_) << "earlier\n";
    // Starts out readable by others, so that 0600 below can only come from StartLogFile.
    fs::permissions(path_, fs::perms(0644));
    t.form.StartLogFile(Path());
    t.port->Raise(comEvReceive, "OK\r\n");
    // Read while logging is still on, so each piece has to reach the file without waiting for
    // StopLogFile.
    EXPECT_EQ(Contents(path_), "earlier\n*** Logging to " + path_.string() + " ***\nOK\n");
    EXPECT_EQ(Mode(path_), 0600u);
}

TEST_F(TerminalLog, ASymlinkIsRefusedAndItsTargetLeftAlone) {
    const fs::path target = dir_ / "target";
    std::ofstream(target) << "kept\n";
    fs::create_symlink(target, path_);
    t.form.StartLogFile(Path());
    t.port->Raise(comEvReceive, "OK\r\n");
    // The refusal is only a note: received text goes on showing in the window, and the Stop item
    // stays disabled because no log file was started.
    EXPECT_EQ(t.Log(), "*** Cannot keep the log in " + Path() + ": it is a symbolic link ***\nOK\n");
    EXPECT_EQ(Contents(target), "kept\n");
    EXPECT_FALSE(t.form.uxStopLogFileMenuItem->isEnabled());
}

// A FIFO with no reader at the path: refused at once, the window not held in open().
TEST_F(TerminalLog, AFifoIsRefusedWithoutWaitingForAReader) {
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    bool rescued = false;
    // should the open wait for a reader, one comes after a while, so that the test ends
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        // The predicate covers the case where the flag was set before this thread began to wait;
        // the notification alone would be missed.
        if (done.wait_for(lock, std::chrono::seconds(5), [&] { return returned; }))
            return;
        rescued = true;
        // Opening a FIFO for reading with O_NONBLOCK returns at once, and it releases a writer
        // that is blocked in open().
        const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader >= 0)
            close(reader);
    });
    t.form.StartLogFile(Path());
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    done.notify_one();
    // After the join the thread can no longer write rescued, so it is read below without the lock.
    rescue.join();
    EXPECT_FALSE(rescued) << "the open waited for a reader";
    EXPECT_EQ(t.Log(), "*** Cannot keep the log in " + Path() + ": it is not a plain file ***\n");
    EXPECT_FALSE(t.form.uxStopLogFileMenuItem->isEnabled());
}

TEST_F(TerminalLog, TheWindowKeepsTheNewestPartTheFileAll) {
    // The 40 lines come to 1910 characters with their line breaks, so the window has to drop text
    // well before the last one.
    t.form.LogLimit = 1000;
    t.form.StartLogFile(Path());
    std::string all = "*** Logging to " + path_.string() + " ***\n";
    for (int i = 0; i < 40; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(40, '.');
        t.port->Raise(comEvReceive, line + "\r\n");
        all += line + "\n";
    }
    const QString log = t.Log();
    // The 100 characters over the limit leave room for the notice, which is shorter than 80. Its
    // "10 MB" is fixed text and does not follow LogLimit.
    EXPECT_LE(log.size(), 1000 + 100) << log.toStdString();
    EXPECT_TRUE(log.startsWith("*** The older part of the log was dropped: the window keeps the "
                               "last 10 MB ***\nline "))
        << log.toStdString();
    // The notice stands once at the top, with a whole line after it, and is not repeated further
    // down.
    EXPECT_EQ(log.count("dropped"), 1);
    EXPECT_TRUE(log.endsWith("line 39" + QString(40, '.') + "\n"));
    EXPECT_EQ(Contents(path_), all);
}

}  // namespace
