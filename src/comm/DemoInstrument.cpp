#include "comm/DemoInstrument.h"

#include "model/ConfigImage.h"
#include "model/InputRange.h"
#include "model/ParameterStorage.h"
#include "sim/SimulatedInstrument.h"

#include <memory>
#include <mutex>

namespace vk6 {
namespace {

// Instrument codes of the signals the demo trends (PV1, SP1 and MV), and its cycle in seconds.
constexpr uint16_t kDemoTrends[4] = {0x8001, 0x8000, 0x8018, 1};

struct Demo {
    std::mutex mutex;
    std::unique_ptr<sim::SimulatedInstrument> instrument;
};

Demo& TheDemo()
{
    static Demo demo; // stopped when the program ends
    return demo;
}

} // namespace

std::string DemoInstrumentDevice(std::string* error)
{
    Demo& demo = TheDemo();
    const std::lock_guard lock(demo.mutex);
    if (demo.instrument && demo.instrument->serving())
        return demo.instrument->devicePath();
    if (!demo.instrument) {
        // A freshly configured instrument, its three trends assigned at a one-second cycle.
        ConfigImage image;
        image.clear();
        ApplyStartupDefaults(image);
        demo.instrument = std::make_unique<sim::SimulatedInstrument>(image);
        for (uint16_t k = 0; k < 4; ++k)
            demo.instrument->setWord(static_cast<uint16_t>(sim::kTrendAssignmentRegister + k),
                                     kDemoTrends[k]);
    }
    // Started again (its registers kept) if it ever stopped.
    sim::SimulatorOptions options;
    options.lineRate = true;
    if (!demo.instrument->start(options, error))
        return {};
    return demo.instrument->devicePath();
}

} // namespace vk6
