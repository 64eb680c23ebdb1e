// What the tests may ask of the build they run in.
#pragma once

namespace dvr::testing {

// Whether the thread sanitizer watches this build. It slows every thread five to fifteen times, so a
// test of what a server still does for others while a flood keeps it at its bounds would measure the
// sanitizer's pace rather than the bounds: such tests run in the other builds only.
inline constexpr bool threadSanitizerBuild =
#if defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

} // namespace dvr::testing
