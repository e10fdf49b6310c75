#include "comm/InstrumentLink.h"

#include "comm/CommSetup.h"
#include "comm/Identification.h"
#include "sim/SimulatedInstrument.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vk6;

namespace {

TEST(InstrumentLink, OneUserAtATime)
{
    InstrumentLink link;
    EXPECT_EQ(link.portNumber(), 1);
    EXPECT_EQ(link.lineSetting(), 1);
    EXPECT_FALSE(link.busy());
    std::optional<InstrumentLink::Lease> first = link.take();
    ASSERT_TRUE(first);
    EXPECT_TRUE(link.busy());
    EXPECT_FALSE(link.take()); // the second user is told the port is busy

    // A moved lease still holds the port; the port is free once the last holder gives it up.
    InstrumentLink::Lease moved = std::move(*first);
    first.reset();
    EXPECT_TRUE(link.busy());
    EXPECT_FALSE(link.take());
    {
        const InstrumentLink::Lease gone = std::move(moved);
    }
    EXPECT_FALSE(link.busy());

    // Given up on another thread, as a monitor's worker does.
    std::optional<InstrumentLink::Lease> held = link.take();
    ASSERT_TRUE(held);
    std::thread([lease = std::move(*held)] { (void)lease; }).join();
    held.reset();
    EXPECT_TRUE(link.take());
}

TEST(InstrumentLink, TheLeaseCarriesTheChosenPortAndDevice)
{
    InstrumentLink link;
    link.setPortNumber(7);
    {
        const auto lease = link.take();
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->protocol().portNumber(), 7);
    }
    // A named device is opened whatever the port; without the device the open says why.
    link.setDevicePath("/dev/nonexistent-vk62");
    const auto lease = link.take();
    ASSERT_TRUE(lease);
    EXPECT_EQ(IdentifyConnectedInstrument(lease->protocol()).result,
              identification::kPortNotOpened);
    EXPECT_EQ(lease->protocol().lastDevice(), "/dev/nonexistent-vk62");
    EXPECT_EQ(link.lastDeviceName(), "/dev/nonexistent-vk62");
}

TEST(InstrumentLink, TheDemoInstrumentIsStartedWhenChosen)
{
    InstrumentLink link;
    link.setPortNumber(kDemoPort);
    EXPECT_TRUE(link.demoInstrumentChosen());
    const auto lease = link.take();
    ASSERT_TRUE(lease);
    const InstrumentIdentity found = IdentifyConnectedInstrument(lease->protocol());
    EXPECT_EQ(found.result, 0);
    EXPECT_TRUE(found.identified());
    // Its pseudo-terminal changes from run to run; the history knows it by one name.
    EXPECT_NE(lease->protocol().lastDevice(), "demo");
    EXPECT_EQ(link.lastDeviceName(), "demo");
}

// Two users on two threads, each talking whole identifications to one instrument whenever it
// gets the port: no identification ever runs while the other's does, and none is spoilt.
TEST(InstrumentLink, UsersOnTwoThreadsNeverShareThePort)
{
    sim::SimulatedInstrument instrument;
    std::string error;
    ASSERT_TRUE(instrument.start({}, &error)) << error;
    InstrumentLink link;
    link.setDevicePath(instrument.devicePath());

    std::atomic<bool> inUse{false};
    std::atomic<bool> overlapped{false};
    std::atomic<int> spoilt{0};
    const auto user = [&](int& done, int& refused) {
        while (done < 6) {
            auto lease = link.take();
            if (!lease) {
                ++refused;
                std::this_thread::yield();
                continue;
            }
            if (inUse.exchange(true))
                overlapped = true;
            if (IdentifyConnectedInstrument(lease->protocol()).result != 0)
                ++spoilt;
            inUse = false;
            ++done;
        }
    };
    int doneA = 0, doneB = 0, refusedA = 0, refusedB = 0;
    std::thread a([&] { user(doneA, refusedA); });
    std::thread b([&] { user(doneB, refusedB); });
    a.join();
    b.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(spoilt, 0);
    EXPECT_EQ(doneA + doneB, 12);
    EXPECT_FALSE(link.busy());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
