// The signal handler's command slots, empty at program load.
#include "core/signal_command.h"

volatile char g_signalCommand[dvr::signalCommandSlots][dvr::signalCommandSlotSize] = {};
