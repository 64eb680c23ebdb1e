// The Mersenne Twister behind dvr::Random, its uniform draw, and the shared generator and its lock.
#include "tools/random.h"

#include <wx/thread.h>
#include <wx/time.h>

#include <cstdint>
#include <limits>
#include <random>
#include <utility>

namespace dvr {

struct Random::Engine {
    explicit Engine(std::uint64_t seed) : twister(seed) {}
    std::mt19937_64 twister;
};

namespace {

// The lock of the shared generator. Built on first use, so a caller from another unit's static
// initialisation still finds it; recursive, so a thread that holds it may draw again.
wxMutex& sharedLock()
{
    static wxMutex lock(wxMUTEX_RECURSIVE);
    return lock;
}

std::unique_ptr<Random>& sharedInstance()
{
    static std::unique_ptr<Random> instance;
    return instance;
}

} // namespace

Random::Random(long long seed) : engine_(std::make_unique<Engine>(static_cast<std::uint64_t>(seed))) {}

Random::~Random() = default;

long long Random::doGet(long long min, long long max)
{
    if (min > max)
        std::swap(min, max);
    std::uint64_t const low = static_cast<std::uint64_t>(min);
    std::uint64_t const range = static_cast<std::uint64_t>(max) - low;
    std::uint64_t constexpr all = std::numeric_limits<std::uint64_t>::max();
    if (range == all)
        return static_cast<long long>(engine_->twister() + low);

    // Values at or above `limit` would make the low results more likely than the high ones.
    std::uint64_t const scaling = all / (range + 1);
    std::uint64_t const limit = (range + 1) * scaling;
    std::uint64_t draw = engine_->twister();
    while (draw >= limit)
        draw = engine_->twister();
    return static_cast<long long>(draw / scaling + low);
}

long long Random::get(long long min, long long max)
{
    wxMutexLocker locker(sharedLock());
    std::unique_ptr<Random>& instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<Random>(wxGetLocalTimeMillis().GetValue());
    return instance->doGet(min, max);
}

} // namespace dvr
