// Uniform random 64-bit integers from a seeded 64-bit Mersenne Twister, and one shared generator.
#pragma once

#include <memory>

namespace dvr {

// A uniform random number generator over the MT19937-64 engine.
//
// Its output is predictable by design: anyone who learns the seed (the shared generator is seeded
// with the clock) or a few hundred outputs can compute every later value. Never use it for secrets
// such as session ids, nonces, cookies or keys; those come from a cryptographic generator.
//
// An instance belongs to one thread at a time; `doGet` takes no lock. The static `get` draws from
// one process-wide instance, created on first use and seeded with the local time in ms, under a
// recursive lock, so it may be called from any thread. Neither copied nor moved.
class Random {
public:
    // Seeds the engine with `seed` taken as an unsigned 64-bit value (the standard MT19937-64
    // initialisation), so equal seeds give equal sequences.
    explicit Random(long long seed);
    ~Random();
    Random(Random const&) = delete;
    Random& operator=(Random const&) = delete;

    // A value in [min, max], both ends included, by downscaling with rejection, so every value is
    // equally likely. When min is above max the two bounds are swapped.
    long long doGet(long long min, long long max);

    // A value in [min, max] from the shared generator; thread-safe. When min is above max the two
    // bounds are swapped.
    static long long get(long long min = 0, long long max = 9223372036854775807LL);

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace dvr
