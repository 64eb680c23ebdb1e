// The waits of the serial lines, chosen once: how long a write, a connect and the greeting of a
// serial server may take.
#pragma once

namespace dvr::serial_timing {

// ms a write waits in all for a line (local or over TCP) that takes no more bytes before it gives up
// with what went out.
inline constexpr int sc_writeWaitMs = 2000;
// ms a connect to a serial server may take.
inline constexpr int sc_connectWaitMs = 5000;
// ms during which bytes a serial server sends right after the connect are read and put aside.
inline constexpr int sc_greetingWaitMs = 1500;

} // namespace dvr::serial_timing
