/*
 * Runs two simulated instruments, each holding a start-up image with its own C01, and reads both
 * at once from separate threads into one shared ConfigurationHistory. Each thread owns its TCore
 * document, link and session. After both threads join, the test checks three things: each read was
 * concluded, each recording succeeded under that instrument's own history path, and that path
 * holds exactly one Read version whose id is the session's commit.
 */
#include "document/InstrumentSession.h"
#include "document/UCore.h"
#include "history/ConfigurationHistory.h"
#include "model/DisplayLanguage.h"
#include "sim/SimulatedInstrument.h"
#include "support/Parameters.h"
#include "support/SilentObserver.h"
#include "units/ComputationDefinition.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace vk6;

namespace {

// Each instrument holds a configuration of its own (C01 and one value differ).
ConfigImage Held(int number)
{
    ConfigImage image;
    MakeStartupImage(image);
    // Setting only C01 makes the two held images differ, so Held(11) and Held(12) give two
    // distinct history paths.
    Put(image, 1, 1, 1, number); // C01, the administration number
    return image;
}

} // namespace

// Sessions on two instruments, each on a thread of its own with a document of its own, read at
// the same time into one history: neither's recording is lost or spoils the other's.
TEST(InstrumentSessionTest, TwoSessionsReadAtOnceIntoOneHistory)
{
    SetDisplayLanguage(Language::English);
    QTemporaryDir dir;
    ConfigurationHistory history(dir.filePath("history").toStdString());
    constexpr int kInstruments = 2;
    std::array<std::unique_ptr<sim::SimulatedInstrument>, kInstruments> instruments;
    for (int k = 0; k < kInstruments; ++k) {
        instruments[k] = std::make_unique<sim::SimulatedInstrument>(Held(11 + k));
        std::string error;
        ASSERT_TRUE(instruments[k]->start({}, &error)) << error;
    }
    // A spin barrier: each thread counts itself in and then yields until both have arrived, so the
    // two reads overlap.
    std::atomic<int> ready{0};
    // Entries stay false unless a read returns Done and is concluded, so the assertion below fails
    // on any read that did not finish.
    std::array<bool, kInstruments> taken{};
    std::array<std::string, kInstruments> paths;
    std::array<HistoryStatus, kInstruments> recorded;
    std::array<std::thread, kInstruments> threads;
    for (int k = 0; k < kInstruments; ++k)
        threads[k] = std::thread([&, k] {
            TCore document;
            document.setVersionHistory(&history);
            InstrumentLink link;
            link.setDevicePath(instruments[k]->devicePath());
            InstrumentSession session(link, *link.take(), document.image(), Language::English);
            // Both reads start together.
            ++ready;
            while (ready.load() < kInstruments)
                std::this_thread::yield();
            SilentObserver observer;
            if (session.read(observer) == ReadResult::Done)
                taken[k] = session.concludeRead(document, Exchange::Read);
            recorded[k] = session.lastRecording();
            paths[k] = document.instrumentHistoryPath();
        });
    for (std::thread& thread : threads)
        thread.join();

    for (int k = 0; k < kInstruments; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(taken[k]);
        EXPECT_TRUE(recorded[k].ok) << recorded[k].reason;
        EXPECT_EQ(paths[k], InstrumentHistoryPath(instruments[k]->devicePath(), Held(11 + k)));
        const std::vector<HistoryVersion> versions =
            history.versions(paths[k], BuiltInDefinitions());
        // A single version per path shows the other session's read was not recorded there.
        ASSERT_EQ(versions.size(), 1u);
        EXPECT_EQ(versions[0].event, HistoryEvent::Read);
        EXPECT_EQ(versions[0].id, recorded[k].commit);
    }
    // Two distinct commits show that neither recording overwrote the other.
    EXPECT_NE(recorded[0].commit, recorded[1].commit);
}
