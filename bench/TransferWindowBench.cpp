// Time of a full configuration write and read through the communication progress dialog (shown,
// Start pressed as soon as the instrument is identified, done), against the simulated instrument
// pacing the line at 4800 bit/s, set beside the same line-time limit as the transfer alone: the
// worker thread and the window's progress must cost next to nothing on top of the line. The
// write runs without its verification, which is a second transfer of its own. Each transfer is
// repeated (3 times unless told) and the median ratio is the figure.
// usage: vk6_bench_transfer_window [--repetitions N]   (offscreen unless a display is chosen)

#include "LineTime.h"
#include "comm/InstrumentLink.h"
#include "comm/ui/Unitcommprogress.h"
#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "sim/SimulatedInstrument.h"
#include "uikit/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Settings of this run only.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // A write alone is timed: no backup read before it.
    QSettings("Norvo", "Twpvk6").setValue("COMM/BackupBeforeWrite", false);

    const int repetitions = vk6::bench::Repetitions(argc, argv, "vk6_bench_transfer_window");
    if (repetitions < 1)
        return 2;

    vk6::SetDisplayLanguage(vk6::Language::English);
    vk6::sim::SimulatedInstrument instrument;
    vk6::sim::SimulatorOptions options;
    if (!vk6::bench::StartPacedInstrument(instrument, options))
        return 1;
    vk6::TCore core;
    vk6::InstrumentLink port;
    port.setDevicePath(instrument.devicePath());
    vk6::TFormCommProgress dialog(core, port);
    dialog.verifyBox()->setChecked(false);

    // Shows the dialog, presses Start once identified and closes it at the end; `atEnd` runs
    // the moment the transfer ends. The status text at the end.
    using State = vk6::TFormCommProgress::State;
    const auto play = [&dialog](vk6::TFormCommProgress::Mode mode,
                                const std::function<void()>& atEnd = {}) {
        QString end;
        const auto link =
            QObject::connect(&dialog, &vk6::TFormCommProgress::stateChanged, &dialog, [&](State s) {
                if (s == State::Ready)
                    dialog.start();
                if (s == State::Refused || s == State::Done) {
                    if (atEnd)
                        atEnd();
                    end = dialog.statusText();
                    QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
                }
            });
        dialog.run(mode);
        QObject::disconnect(link);
        return end;
    };

    bool allDone = true;
    const auto run = [&](const char* name, vk6::TFormCommProgress::Mode mode) {
        const vk6::bench::LineTimeMeter meter(instrument, options.turnaround);
        const bool done = play(mode) == "Normal termination of communication";
        allDone = allDone && done;
        return meter.finish(name, done ? 1 : 0);
    };

    std::vector<double> writes, reads;
    for (int k = 0; k < repetitions; ++k) {
        writes.push_back(run("write", vk6::TFormCommProgress::Mode::Write));
        reads.push_back(run("read", vk6::TFormCommProgress::Mode::Read));
    }
    vk6::bench::PrintMedians(repetitions, vk6::bench::Median(writes), vk6::bench::Median(reads));

    // A device that vanishes mid-read (the cable pulled): how long after it the dialog shows its
    // end.
    instrument.setFaults(*vk6::sim::FaultScript::parse(
        "disconnect " + std::to_string(instrument.requestsReceived() + 5 + 40)));
    // A thread of its own notes the moment the device went (the window's thread is busy with
    // the dialog).
    std::atomic<bool> watching{true};
    std::atomic<int64_t> vanishedAt{0}; // steady-clock nanoseconds
    std::thread watch([&] {
        while (watching && !instrument.disconnected())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (instrument.disconnected())
            vanishedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    });
    double endedAfter = -1;
    const QString end = play(vk6::TFormCommProgress::Mode::Read, [&] {
        if (const int64_t at = vanishedAt.load())
            endedAfter = static_cast<double>(
                             std::chrono::steady_clock::now().time_since_epoch().count() - at) /
                         1e9;
    });
    watching = false;
    watch.join();
    const bool reported = end.startsWith("COMMUNICATION ERROR");
    std::printf("vanished device: the read ended %.3f s after the device went (limit 1.6 s), "
                "with %s: %s\n",
                endedAfter, reported ? "the communication error" : "another text",
                endedAfter >= 0 && endedAfter <= 1.6 && reported ? "met" : "NOT met");
    instrument.stop();
    return allDone ? 0 : 1;
}
