// New random UUIDs from one process-wide generator, created on first use and drawn under a mutex.
#include "text/uuid.h"

#include "text/ustring.h"

#include <boost/uuid/random_generator.hpp>

#include <mutex>

namespace dvr {
namespace {

std::mutex generatorMutex;

// A Mersenne Twister seeded from the operating system's entropy source. The first call creates it
// (once, also when several threads start together); it lives until the process exits.
boost::uuids::random_generator_mt19937& generator()
{
    static boost::uuids::random_generator_mt19937 instance;
    return instance;
}

} // namespace

UUID::UUID() : boost::uuids::uuid()
{
    std::lock_guard<std::mutex> const lock(generatorMutex);
    // The generator sets the variant (10 in the top bits of byte 8) and version 4 (0100 in the
    // top bits of byte 6) itself.
    boost::uuids::uuid const drawn = generator()();
    static_cast<boost::uuids::uuid&>(*this) = drawn;
}

template <> UString getTypeName<UUID>()
{
    return UString::fromASCII("uuid");
}

} // namespace dvr
