// The SMS client's full refresh of the message list through modem-sim's pty, in PDU mode, with
// the Part's quiet time of 2 s: a storage of 255 parts (85 messages of three UCS2 parts) and
// one of 255 one-part messages. In text mode the refresh took one entry a 100 ms tick, so 255
// entries took at least 25.5 s and the quiet time.
#include <benchmark/benchmark.h>

#include <fstream>

#include "sms/coding.h"
// (Qt after the driver's headers)
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include "main_form.h"
#include "qt_event_pump.h"

namespace {

QString SimulatorPath() {
    const QByteArray dir = qgetenv("TELVARA_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin/modem-sim"
                         : QString(dir) + "/modem-sim";
}

// modem-sim on a pty in a temp dir with these stored messages, reached as COM1.
class Simulator {
public:
    explicit Simulator(const std::string& messages) {
        const QString file = dir_.filePath("messages.txt");
        std::ofstream(file.toStdString()) << messages;
        const QString link = dir_.filePath("modem");
        process_.start(SimulatorPath(), {link, "--messages", file});
        const auto end = EventPump::Clock::now() + std::chrono::seconds(10);
        while (!QFileInfo::exists(link) && EventPump::Clock::now() < end) QThread::msleep(5);
        ready_ = QFileInfo::exists(link);
        qputenv("TELVARA_COM1", link.toLocal8Bit());
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(3000);
    }
    bool Ready() const { return ready_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool ready_ = false;
};

std::string PartsStorage() {
    std::string messages;
    std::string text;
    for (int i = 0; i < 190; ++i) text += "ж";
    for (int message = 0; message < 85; ++message) {
        const sms::Address sender{"+1555123" + std::to_string(1000 + message), 0x91};
        const sms::Timestamp time{2024, 3, 9, 12, message % 60, 0, 4, true};
        for (const auto& pdu : *sms::EncodeDeliverText(sender, time, text, message))
            messages += "pdu " + pdu.hex + "\n\n";
    }
    return messages;
}

std::string OnePartStorage() {
    std::string messages;
    for (int i = 1; i <= 255; ++i)
        messages += "from +1555123" + std::to_string(1000 + i) +
                    "\ntime 07/04/30,14:05:09-20\ntext Message number " + std::to_string(i) +
                    ", as long as a short one usually is.\n\n";
    return messages;
}

void Refresh(benchmark::State& state, const std::string& storage, int rows) {
    Simulator sim(storage);
    if (!sim.Ready())
        return state.SkipWithError("modem-sim did not start");
    MainForm form;
    form.uxConnectButton_Click();
    if (form.uxMessageList->topLevelItemCount() != rows)
        return state.SkipWithError("the first refresh did not list every message");
    for (auto _ : state) {
        form.uxMessageList->clear();
        form.uxRefreshButton_Click();
        if (form.uxMessageList->topLevelItemCount() != rows)
            return state.SkipWithError("not every message was listed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 255));
}

void BM_RefreshPdu255Parts(benchmark::State& state) {
    Refresh(state, PartsStorage(), 85);
}
void BM_RefreshPdu255Messages(benchmark::State& state) {
    Refresh(state, OnePartStorage(), 255);
}
BENCHMARK(BM_RefreshPdu255Parts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RefreshPdu255Messages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
