// dvr::LocalHost: the numeric host id of this recorder, the one place every "this recorder" check reads.
#pragma once

#include <cstdint>

namespace dvr {

class UString;

// This recorder's host id: the fixed 32-bit number by which its peers know it (the serial number it
// reports over the recorder protocol, dvr::protocol::serialNumber). Entities made here carry it as the
// host part of their ids, and the entity code compares host parts with it to tell this recorder's
// entities from mirrored ones.
//
// The number belongs to the installation: drawn once, at the first start, and kept in the file
// "hostnumber" of the configuration folder (installationNumber). There is one process-wide number,
// set at start-up (setUp), and 0 until then. A thread may act as another recorder for a while
// (ThreadOverride), which lets a test play two recorders in one process, each on its own threads.
// Any thread may read and set; reads and writes of the process-wide number are atomic.
class LocalHost {
public:
    // The host number of the installation whose configuration folder is configFolder: the number in
    // its file "hostnumber" (decimal, a signed 32-bit number other than 0, white space around it
    // allowed, so an administrator may set one). Without the file, as at the first start, a number
    // from 1 to 2^31 - 1 is drawn from the system's random source and stored in a new owner-only
    // file, flushed to the disk before it is put in place; should another start have put a file there
    // meanwhile, its number wins. A file that holds no such number is logged as an error and replaced
    // by a new number. When the file cannot be written (logged as a system error), the drawn number
    // serves this run only. Never 0.
    static std::int32_t installationNumber(UString const& configFolder);

    // Makes installationNumber(configFolder) the process-wide number; the start-up does this before
    // anything makes an entity or answers another recorder.
    static void setUp(UString const& configFolder);

    // The calling thread's override when one is active, otherwise the process-wide number.
    static std::int32_t getNumber();

    // Sets the process-wide number. Threads with an active override keep theirs.
    static void setNumber(std::int32_t number);

    // While alive, the constructing thread reads `number` as this recorder's host id. Overrides nest:
    // the destructor brings back whatever the thread read before. Belongs to the constructing thread
    // and must be destroyed on it.
    class ThreadOverride {
    public:
        explicit ThreadOverride(std::int32_t number);
        ~ThreadOverride();
        ThreadOverride(ThreadOverride const&) = delete;
        ThreadOverride& operator=(ThreadOverride const&) = delete;

    private:
        bool m_hadPrevious = false;
        std::int32_t m_previous = 0;
    };
};

} // namespace dvr
