#pragma once

#include <string>

// The demo instrument: a simulated VK62 inside the program, on a pseudo-terminal, paced at the
// line rate of the loader cable. It starts at its first use and keeps its registers until the
// program ends, so a configuration written to it is read back, and its trends run from the start.

namespace vk6 {

// The device of the demo instrument, started now if it is not running yet; empty (with the reason
// in `error`) when no pseudo-terminal could be made. Safe from any thread.
std::string DemoInstrumentDevice(std::string* error = nullptr);

} // namespace vk6
