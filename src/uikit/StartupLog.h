#pragma once

namespace vk6 {

// How long the start of a program takes, for the start-up benchmark (bench/startup). Only when the
// environment variable TWPVK6_STARTUP_LOG names a file; without it every call returns at once.
// The file gets one line a step, "step NAME MILLISECONDS" (the time since the previous step, or
// since the first call), and two moments in microseconds since the epoch (the system clock):
// "main" at the first step and "exposed" once the program's first window has been drawn on the
// screen.
namespace StartupLog {

// Writes the time taken since the previous step under `name`.
void step(const char* name);

// Writes the "exposed" line after the first window of the program has been exposed and drawn.
void watchFirstExposure();

} // namespace StartupLog

} // namespace vk6
