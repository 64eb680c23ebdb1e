// The "observerecordings" request: reports every frame the local recording store indexes, so that a
// client can follow this recorder's recording coverage and read the frames later by their place.
#pragma once

#include "server/server_request.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

class dvrDataIndex;
class dvrFrameCache;
class dvrFrameCacheReader;

// "observerecordings [includeoptionalinfo]", sent with a repeat interval. A run that finds new frames
// answers the number of the first frame of the store's current cache window ("%lld") and a NUL byte,
// then one record per new frame whose camera the login may see, each ended by a NUL byte: the fields
// record number, device, channel, keyframe (1/0), capture seconds since 1970, milliseconds,
// partition letter, page file number, byte offset and motion mask, joined by CR LF. With
// "includeoptionalinfo" (anywhere in the text) the lines "duration_ms=..." (when the entry has a
// duration), "codec=..." (when it names a known codec) and "flags=..." (always, last) follow. A run
// that finds nothing, or without the right "c_rec", sends nothing.
//
// Numbers: each frame of the windows read takes the next number, a frame of a camera the login may
// not see silently (no record, and the next record takes the following number). When the store's
// windows do not continue each other the frames in between are never reported, and the numbering
// skips one so that the client sees the gap.
//
// Threads: made on the connection's receiver thread; runs (and the pushes inside them) on scheduler
// workers, one at a time, so nothing here needs a lock of its own; the caches guard themselves.
class dvrServerRequest_observerecordings : public dvrServerRequest {
public:
    dvrServerRequest_observerecordings(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observerecordings() override;

    void process() override;
    // One new cache entry, cache[sequence], handed on by the reader during a run: its record, or only
    // its number when the login may not see its camera.
    void push(dvrFrameCache const& cache, std::uint64_t sequence);

    // The record text of one entry (without its NUL byte).
    static std::string formatRecord(std::uint64_t number, dvrDataIndex const& entry, bool withOptionalInfo);

private:
    bool mayBeSeen(dvrDataIndex const& entry);

    std::unique_ptr<dvrFrameCacheReader> const m_reader;
    // One number per entry of the window being read, from its first entry on.
    std::deque<std::uint64_t> m_numbers;
    // The first sequence number of that window; none until an entry of it was pushed.
    std::optional<std::uint64_t> m_cacheStart;
    std::uint64_t m_counter = 0;
    bool const m_withOptionalInfo;
    // The answers of this run about the cameras, by packed camera id.
    std::map<std::int64_t, bool> m_visible;
};
