// A soak run of the SMS client: its main window, connected to modem-sim, takes new messages
// from a second simulated phone on the same network, deletes them as they come (keeping the
// last few rows), then refreshes its list again and again. It prints the heap in use at each
// checkpoint; run it under valgrind or heaptrack for the leak figures.
//
//   sms_client_soak [MESSAGES [REFRESHES]]      (defaults: 1000 messages, 100 refreshes)
//
// Not part of the test run. Exit status 0 when every message arrived in time.

#include <malloc.h>
#include "telvara.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "event_loop_wait.h"
#include "main_form.h"
#include "modem_sim_process.h"
#include "qt_event_pump.h"
#include "qt_serial_port_control.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define SOAK_HAS_VALGRIND 1
#endif

namespace {

using namespace std::chrono_literals;

const std::string kOwnNumber = "5551230001";
const std::string kOtherNumber = "5551230002";
constexpr int kKeptRows = 5;  // the rows that the list holds while messages come and go
constexpr auto kArrivalDeadline = 30s;

// The heap in use now: malloc's own count, and under memcheck its count of reachable bytes.
void Checkpoint(const char* name, int messages, int refreshes, int rows) {
    const struct mallinfo2 info = mallinfo2();
    std::printf("checkpoint %-16s messages %5d refreshes %3d rows %d heap in use %zu bytes", name,
                messages, refreshes, rows, info.uordblks);
#ifdef SOAK_HAS_VALGRIND
    if (RUNNING_ON_VALGRIND) {
        VALGRIND_DO_QUICK_LEAK_CHECK;
        unsigned long leaked = 0, dubious = 0, reachable = 0, suppressed = 0;
        VALGRIND_COUNT_LEAKS(leaked, dubious, reachable, suppressed);
        std::printf(
            "; memcheck: reachable %lu, definitely lost %lu, possibly lost %lu, suppressed %lu",
            reachable, leaked, dubious, suppressed);
    }
#endif
    std::printf("\n");
    std::fflush(stdout);
}

class Soak {
public:
    Soak() : phone_(std::make_unique<QtSerialPortControl>(), phonePump_) {}

    bool Start() {
        if (!network_.Started()) {
            std::fprintf(stderr, "soak: %s\n", network_.Error().c_str());
            return false;
        }
        form_ = std::make_unique<MainForm>();
        form_->ListMessagesTimeout = 100;
        form_->uxConnectButton_Click();
        // The phone has a pump of its own: its waits are not the window's.
        return form_->uxDisconnectButton->isEnabled() && phone_.Connect(2) &&
               phone_.SetEcho(false) && phone_.SetCharacterSet("PCCP437");
    }

    // One message from the phone, read into the list; the oldest row goes when too many.
    bool TakeMessage(int n) {
        const std::string text = "Soak message " + std::to_string(n);
        if (!phone_.SendMessage(kOwnNumber, text))
            return Fail("the phone could not send " + text);
        if (!WaitUntil([&] { return HasRow(QString::fromStdString(text)) && Idle(); },
                       kArrivalDeadline))
            return Fail(text + " did not reach the list");
        if (Rows() > kKeptRows) {
            form_->uxMessageList->clearSelection();
            form_->uxMessageList->topLevelItem(0)->setSelected(true);
            form_->uxDeleteButton_Click();
        }
        return true;
    }

    bool Refresh() {
        form_->uxRefreshButton_Click();
        return Rows() == kKeptRows || Fail("a refresh listed " + std::to_string(Rows()));
    }

    void Stop() {
        form_->uxDisconnectButton_Click();
        form_.reset();
        phone_.Disconnect();
    }

    int Rows() const { return form_->uxMessageList->topLevelItemCount(); }

private:
    bool HasRow(const QString& text) const {
        for (int i = 0; i < Rows(); ++i)
            if (form_->uxMessageList->topLevelItem(i)->text(4) == text)
                return true;
        return false;
    }
    bool Idle() const { return !form_->MM->Busy() && !ProgramEventPump().InWait(); }
    static bool Fail(const std::string& why) {
        std::fprintf(stderr, "soak: %s\n", why.c_str());
        return false;
    }

    ModemSimNetwork network_{kOwnNumber, kOtherNumber, 1, 2};
    QtEventPump phonePump_;
    Telvara phone_;
    std::unique_ptr<MainForm> form_;
};

int Run(int messages, int refreshes) {
    Soak soak;
    if (!soak.Start())
        return 1;
    Checkpoint("start", 0, 0, soak.Rows());
    for (int n = 1; n <= messages; ++n) {
        if (!soak.TakeMessage(n))
            return 1;
        if (n == messages / 2 || n == messages)
            Checkpoint("messages", n, 0, soak.Rows());
    }
    for (int r = 1; r <= refreshes; ++r)
        if (!soak.Refresh())
            return 1;
    Checkpoint("refreshes", messages, refreshes, soak.Rows());
    soak.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // modem-sim sits beside this program in the build tree.
    if (qEnvironmentVariableIsEmpty("TELVARA_BIN_DIR"))
        qputenv("TELVARA_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    const int messages = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int refreshes = argc > 2 ? std::atoi(argv[2]) : 100;
    const int status = Run(messages, refreshes);
    Checkpoint("end", messages, refreshes, 0);
    return status;
}
