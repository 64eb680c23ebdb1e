// Waiting in tests for what other threads do: a condition polled until it holds or a bound passes.
#pragma once

#include <chrono>
#include <functional>
#include <source_location>
#include <string>

namespace dvr::testing {

// How long a test waits for something a correct program does soon. Never reached in a passing run;
// it only turns a hang into a failure, so it is generous: opening a link takes a TLS handshake and
// several round trips, which the sanitizer builds on a busy machine stretch to seconds.
inline constexpr std::chrono::milliseconds patience{30000};

// Asks condition at once and then after pauses of 1 ms, growing to at most 5 ms for a condition that
// stays false, until it holds (true, returned without a further pause) or bound has passed (false). It
// is asked once more at the bound, so a condition that holds by then counts. On time-out the running
// test fails at the caller's line with "timed out after <bound> ms waiting for <what>" (without what:
// "for the condition"); outside a test, or on another thread than the test's, the message goes to
// stderr only. A condition may use the framework's checks on the test's thread; a REQUIRE that fails
// inside it ends the wait and the test.
bool eventually(std::string const& what, std::function<bool()> const& condition,
                std::chrono::milliseconds bound = patience,
                std::source_location where = std::source_location::current());
bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds bound = patience,
                std::source_location where = std::source_location::current());

} // namespace dvr::testing
