// The command slots through which the signal handler hands console commands to the main loop.
#pragma once

#include <cstddef>

namespace dvr {

constexpr std::size_t signalCommandSlots = 2;
constexpr std::size_t signalCommandSlotSize = 32;

} // namespace dvr

// Two 32-byte slots, each a NUL-terminated 8-bit command line ("quit"). A signal handler cannot queue
// a console command itself: it writes the text into a slot whose first byte is NUL, and the next
// main-loop refresh copies both slots, queues each non-empty one and then clears its first byte.
// Written by the signal handler at any moment, read and cleared by the main thread only. Defined in
// the core (signal_command.cpp) so that the refresh links without the application object.
extern volatile char g_signalCommand[dvr::signalCommandSlots][dvr::signalCommandSlotSize];
